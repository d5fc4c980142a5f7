/*
 * Keeps at most one translator with Qt's own texts installed in the application. Each call first
 * takes out the earlier one, then looks up the language, and installs the new translator only once
 * its file has loaded.
 */
#include "common/widgets/QtTranslations.h"

#include "common/Languages.h"
#include "common/Logging.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace Twinora {

bool InstallQtTranslations(int nLangId)
{
    // One translator for the whole process, owned by the application object.
    static QPointer<QTranslator> s_pTranslator;
    // The QPointer turns null if the application object has already destroyed its child, so the
    // translator is not deleted twice.
    if (s_pTranslator) {
        QCoreApplication::removeTranslator(s_pTranslator);
        delete s_pTranslator;
    }
    const CLanguageInfo* pLanguage = FindLanguage(nLangId);
    // The earlier translator is gone by now, so returning false here still switches back to Qt's
    // English texts.
    if (!pLanguage || pLanguage->m_nId == kEnglish || !QCoreApplication::instance())
        return false;
    // "zh_TW.UTF-8" names qtbase_zh_TW.qm; "fr_FR.UTF-8" falls back to qtbase_fr.qm.
    const QLocale locale(QString::fromLatin1(pLanguage->m_szLocale).section(u'.', 0, 0));
    const QString strFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* pTranslator = new QTranslator(QCoreApplication::instance());
    if (!pTranslator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), strFolder)) {
        qCDebug(lcTexts, "No Qt translation for %s in %s", pLanguage->m_szCode, qUtf8Printable(strFolder));
        delete pTranslator;
        return false;
    }
    QCoreApplication::installTranslator(pTranslator);
    s_pTranslator = pTranslator;
    return true;
}

} // namespace Twinora
