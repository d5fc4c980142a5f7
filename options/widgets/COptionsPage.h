#pragma once

#include <QWidget>

namespace Twinora {
class CStringTable;
}

namespace Twinora::Options {

struct SOptionsValues;

// One page of the sheet: shows its part of the values, gives it back, checks what was typed, and
// tells the sheet when the user changes anything (which enables Apply).
class COptionsPage : public QWidget
{
    Q_OBJECT

public:
    Q_DISABLE_COPY_MOVE(COptionsPage)
    COptionsPage(const CStringTable& texts, int nLangOffset, QWidget* pParent);

    virtual void SetValues(const SOptionsValues& values) = 0;
    virtual void GetValues(SOptionsValues& values) const = 0;
    // What was typed can be saved; otherwise the message has been shown and the control has the
    // focus. Runs when the page is left, and at Apply and OK.
    virtual bool CheckData() { return true; }

    bool IsModified() const { return m_bModified; }
    void SetModified(bool bModified = true);

Q_SIGNALS:
    void Modified();

protected:
    const CStringTable& m_texts;
    const int m_nLangOffset;

private:
    bool m_bModified = false;
};

} // namespace Twinora::Options
