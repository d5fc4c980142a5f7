/*
 * Puts texts from a string table onto widgets that already exist, so that they can change language
 * without being rebuilt. Menu items are matched to texts by position, dialog controls by pairs of
 * pointer and text id, and status tips by the command id stored on each action. Every lookup adds
 * the caller's offset to the id.
 */
#include "common/widgets/LocalisedUi.h"

#include "common/CStringTable.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace Twinora {

namespace {

constexpr const char* kCommandIdProperty = "twinoraCommandId";

// The casts pick the setter: QAbstractButton covers push buttons, check boxes and radio buttons
// alike. Whatever is none of the three kinds gets a window title.
void SetControlText(QWidget& control, const QString& strText)
{
    if (auto* pButton = qobject_cast<QAbstractButton*>(&control))
        pButton->setText(strText);
    else if (auto* pLabel = qobject_cast<QLabel*>(&control))
        pLabel->setText(strText);
    else if (auto* pGroup = qobject_cast<QGroupBox*>(&control))
        pGroup->setTitle(strText);
    else
        control.setWindowTitle(strText);
}

} // namespace

void SetCommandId(QAction& action, int nCommandId)
{
    action.setProperty(kCommandIdProperty, nCommandId);
}

// An action without the property yields an invalid QVariant, which toInt() turns into 0, so 0
// cannot serve as a real command id.
int CommandId(const QAction& action)
{
    return action.property(kCommandIdProperty).toInt();
}

// With nFirstId 100 and nOffset 2000, the entries item, separator, item take texts 2100 and 2101:
// a separator uses up no number, but an item that opens a submenu does. Inserting an item
// therefore shifts the texts of all that follow it.
void RelabelMenu(QMenu& menu, const CStringTable& texts, int nFirstId, int nOffset, int nKeyNameFirstId)
{
    int n = 0;
    const QList<QAction*> actions = menu.actions();
    for (QAction* pAction : actions) {
        if (pAction->isSeparator())
            continue;
        QString strText = texts.LoadString(nFirstId + nOffset + n);
        if (nKeyNameFirstId != 0)
            strText += texts.LoadString(nKeyNameFirstId + nOffset + n);
        pAction->setText(strText);
        ++n;
    }
}

void RelabelMenuBar(QMenuBar& menuBar, const CStringTable& texts, std::span<const CPopupTexts> popups,
                    int nOffset)
{
    const QList<QAction*> actions = menuBar.actions();
    size_t nPosition = 0;
    for (QAction* pAction : actions) {
        QMenu* pPopup = pAction->menu();
        if (!pPopup)
            continue;
        // Popups beyond the end of the list keep the texts they have.
        if (nPosition == popups.size())
            break;
        const CPopupTexts& rule = popups[nPosition++];
        pAction->setText(texts.LoadString(rule.m_nPopupId + nOffset));
        // Only the popup's direct items are relabelled; RelabelMenu does not descend into nested
        // submenus.
        RelabelMenu(*pPopup, texts, rule.m_nFirstItemId, nOffset, rule.m_nKeyNameFirstId);
    }
}

void RelabelDialog(QWidget& dialog, const CStringTable& texts, int nCaptionId,
                   std::span<const CControlText> controls, int nOffset)
{
    dialog.setWindowTitle(texts.LoadString(nCaptionId + nOffset));
    for (const CControlText& control : controls) {
        if (control.m_pControl)
            SetControlText(*control.m_pControl, texts.LoadString(control.m_nTextId + nOffset));
    }
}

void RelabelOkCancel(QDialogButtonBox& buttons, const CStringTable& texts, int nOkId, int nCancelId,
                     int nOffset)
{
    if (QPushButton* pOk = buttons.button(QDialogButtonBox::Ok))
        pOk->setText(texts.LoadString(nOkId + nOffset));
    if (QPushButton* pCancel = buttons.button(QDialogButtonBox::Cancel))
        pCancel->setText(texts.LoadString(nCancelId + nOffset));
}

QString CommandPrompt(const CStringTable& texts, int nCommandId, int nOffset)
{
    const QString strText = texts.LoadString(nCommandId + 1000 + nOffset);
    return strText.section(u'\n', 0, 0);
}

void ApplyCommandPrompts(QMenu& menu, const CStringTable& texts, int nOffset)
{
    const QList<QAction*> actions = menu.actions();
    for (QAction* pAction : actions) {
        // An action that opens a submenu gets no prompt itself, even if it carries a command id;
        // only the items below it do.
        if (QMenu* pSubmenu = pAction->menu())
            ApplyCommandPrompts(*pSubmenu, texts, nOffset);
        else if (const int nCommandId = CommandId(*pAction))
            pAction->setStatusTip(CommandPrompt(texts, nCommandId, nOffset));
    }
}

} // namespace Twinora
