#include "options/widgets/COptionsApp.h"

#include <QApplication>

// Twinora Options edits the settings of the three browser programs; it drives no browser.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Twinora Options"));
    Twinora::Options::COptionsApp options;
    options.InitInstance();
    return options.Run();
}
