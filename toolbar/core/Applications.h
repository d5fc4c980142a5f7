#pragma once

#include <QString>

namespace Twinora::Toolbar {

// The executable a launch command starts (kIdLeapframe … kIdOptions); empty for another id.
QString ApplicationFileName(int nCommandId);

// The program's full path: the file of that name next to the toolbar's own executable
// (strBesideFolder), else the first executable of that name in an absolute folder of strPath (a
// PATH value). Empty when there is none; the user is then asked where it is.
QString FindApplication(const QString& strName, const QString& strBesideFolder, const QString& strPath);

} // namespace Twinora::Toolbar
