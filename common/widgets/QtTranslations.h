#pragma once

namespace Twinora {

// Qt's own texts (the standard context menu of a text field, the file dialogs, the standard
// buttons no program relabels) in the suite's language, from Qt's translations ("qtbase") in
// QLibraryInfo's translations folder. A later call replaces the texts of an earlier one; English
// and a language Qt has no translation for leave Qt's English texts. Returns whether a
// translation was loaded.
bool InstallQtTranslations(int nLangId);

} // namespace Twinora
