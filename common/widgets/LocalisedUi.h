#pragma once

#include <QString>

#include <span>

class QAction;
class QDialogButtonBox;
class QMenu;
class QMenuBar;
class QWidget;

namespace Twinora {

class CStringTable;

// The rules by which menus, dialogs and status-bar prompts take their texts in the chosen
// language. The widgets are built with English texts; these helpers relabel them in place.

// Actions carry their command id, which relabelling never changes.
void SetCommandId(QAction& action, int nCommandId);
int CommandId(const QAction& action); // 0 when the action has none

// Item n of a popup (n counting the items that are not separators, from 0) takes the text
// nFirstId + nOffset + n. With nKeyNameFirstId the text nKeyNameFirstId + nOffset + n (a key
// name such as "\tEnter") is appended.
void RelabelMenu(QMenu& menu, const CStringTable& texts, int nFirstId, int nOffset, int nKeyNameFirstId = 0);

// One top-level popup of a menu bar: its own text id and the rule for its items.
struct CPopupTexts
{
    int m_nPopupId;
    int m_nFirstItemId;
    int m_nKeyNameFirstId = 0;
};

// The popups are taken by position: popup i is relabelled by popups[i].
void RelabelMenuBar(QMenuBar& menuBar, const CStringTable& texts, std::span<const CPopupTexts> popups,
                    int nOffset);

// A dialog's caption and controls, each from its text id + offset. A control is a button, a
// label, a group box, a check box or anything else with a window title.
struct CControlText
{
    QWidget* m_pControl;
    int m_nTextId;
};

void RelabelDialog(QWidget& dialog, const CStringTable& texts, int nCaptionId,
                   std::span<const CControlText> controls, int nOffset);

// The OK and Cancel buttons of a dialog (Tracelist's dialogs use 63102 and 63103).
void RelabelOkCancel(QDialogButtonBox& buttons, const CStringTable& texts, int nOkId, int nCancelId,
                     int nOffset);

// The status-bar prompt of a command: text command id + 1000 + offset, up to its first "\n".
QString CommandPrompt(const CStringTable& texts, int nCommandId, int nOffset);

// Gives every action of the menu (and of its submenus) that has a command id its prompt as
// status tip, so that QMainWindow's status bar shows it while the item is highlighted.
void ApplyCommandPrompts(QMenu& menu, const CStringTable& texts, int nOffset);

} // namespace Twinora
