/*
 * Shows message boxes whose button captions can be replaced for the whole process, and reduces
 * every way of closing one to a definite answer where the buttons allow it. Question, Warning and
 * Information all go through Show, which applies the captions, the default and escape buttons and
 * an optional check box. The captions and the answerer are shared state, read at each Show, so a
 * change affects later boxes only.
 */
#include "common/widgets/CMessageBox.h"

#include "common/CStringTable.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>

namespace Twinora {

namespace {

QHash<int, QString>& ButtonTexts()
{
    // Created on first use, so it is ready even when called during the start-up of other static
    // objects.
    static QHash<int, QString> texts;
    return texts;
}

CMessageBox::CAnswerer& Answerer()
{
    static CMessageBox::CAnswerer answerer;
    return answerer;
}

// What Escape or a close from outside answers: the "no" of the box.
QMessageBox::StandardButton EscapeButton(QMessageBox::StandardButtons buttons)
{
    // The order decides: Yes, No and Cancel together give Cancel, Yes and No give No, and a lone
    // Ok gives Ok.
    for (const QMessageBox::StandardButton eButton :
         {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok}) {
        if (buttons.testFlag(eButton))
            return eButton;
    }
    return QMessageBox::NoButton;
}

} // namespace

void CMessageBox::SetButtonText(QMessageBox::StandardButton eButton, const QString& strText)
{
    // An empty text drops the replacement, so later boxes show Qt's own caption again.
    if (strText.isEmpty())
        ButtonTexts().remove(eButton);
    else
        ButtonTexts().insert(eButton, strText);
}

void CMessageBox::SetButtonTexts(const CStringTable& texts, int nOffset, int nOkId, int nCancelId, int nYesId,
                                 int nNoId)
{
    const std::pair<QMessageBox::StandardButton, int> ids[] = {{QMessageBox::Ok, nOkId},
                                                               {QMessageBox::Cancel, nCancelId},
                                                               {QMessageBox::Yes, nYesId},
                                                               {QMessageBox::No, nNoId}};
    for (const auto& [eButton, nId] : ids) {
        // An id of 0 leaves that button's current caption alone. The test comes before the offset
        // is added, so 0 means "none" whatever the offset.
        if (nId != 0)
            SetButtonText(eButton, texts.LoadString(nId + nOffset));
    }
}

QString CMessageBox::ButtonText(QMessageBox::StandardButton eButton)
{
    return ButtonTexts().value(eButton);
}

CMessageBox::SAnswer CMessageBox::Show(QWidget* pParent, const SMessage& message)
{
    // An installed answerer replies in place of the user: no box is created, and its answer is
    // returned unchanged.
    if (Answerer())
        return Answerer()(message);

    QMessageBox box(message.m_eIcon, message.m_strTitle, message.m_strText, message.m_buttons, pParent);
    for (auto it = ButtonTexts().cbegin(); it != ButtonTexts().cend(); ++it) {
        // button() returns null for a standard button this box doesn't have, so captions for other
        // buttons are skipped.
        if (QAbstractButton* pButton = box.button(static_cast<QMessageBox::StandardButton>(it.key())))
            pButton->setText(it.value());
    }
    if (message.m_eDefault != QMessageBox::NoButton)
        box.setDefaultButton(message.m_eDefault);
    const QMessageBox::StandardButton eEscape = EscapeButton(message.m_buttons);
    // With none of the three buttons present, Qt's own choice of escape button stays in force.
    if (eEscape != QMessageBox::NoButton)
        box.setEscapeButton(eEscape);
    QCheckBox* pCheckBox = nullptr;
    if (!message.m_strCheckBox.isEmpty()) {
        // The box owns the check box and lives on this stack frame, so the tick has to be read
        // before Show returns.
        pCheckBox = new QCheckBox(message.m_strCheckBox, &box);
        box.setCheckBox(pCheckBox);
    }
    box.exec();
    SAnswer answer;
    // A box closed from outside (a signal at logout) has no clicked button: it was escaped.
    answer.m_eButton = box.clickedButton() != nullptr ? box.standardButton(box.clickedButton()) : eEscape;
    // standardButton() gives NoButton for a button that isn't a standard one; that counts as an
    // escape too.
    if (answer.m_eButton == QMessageBox::NoButton)
        answer.m_eButton = eEscape;
    answer.m_bChecked = pCheckBox != nullptr && pCheckBox->isChecked();
    return answer;
}

QMessageBox::StandardButton CMessageBox::Question(QWidget* pParent, const QString& strTitle,
                                                  const QString& strText,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton eDefault)
{
    // The empty last member is the check box label, so no check box appears and only the button
    // matters.
    return Show(pParent, {QMessageBox::Question, strTitle, strText, buttons, eDefault, {}}).m_eButton;
}

void CMessageBox::Warning(QWidget* pParent, const QString& strTitle, const QString& strText)
{
    Show(pParent, {QMessageBox::Warning, strTitle, strText, QMessageBox::Ok, QMessageBox::Ok, {}});
}

void CMessageBox::Information(QWidget* pParent, const QString& strTitle, const QString& strText)
{
    Show(pParent, {QMessageBox::Information, strTitle, strText, QMessageBox::Ok, QMessageBox::Ok, {}});
}

void CMessageBox::SetAnswerer(CAnswerer answerer)
{
    // Setting an empty function brings the real boxes back.
    Answerer() = std::move(answerer);
}

} // namespace Twinora
