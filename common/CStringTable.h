#pragma once

#include "common/Programs.h"

#include <QHash>
#include <QMap>
#include <QString>

class QByteArray;

namespace Twinora {

// A program's texts in all nine languages, looked up by string id: the English text of id E is
// at E, its text in language L at E + the program's offset for L, so LoadString(id + offset)
// gives the text of the chosen language and a missing id gives the empty text.
//
// The texts come from one file per language, resources/<program>/<code>.txt, compiled into the
// program as Qt resources under :/texts/<program>/. Each file is keyed by the English ids, so a
// translator reads one file and sees ids that match the English one. untranslated.txt holds the
// ids that exist in one form only; they are looked up with offset 0.
//
// File format, one text a line:
//     # a comment
//     5030 = &Fichier
//     5021 = &Nouveau\tCtrl+N
// After "=" one blank is skipped; the text runs to the end of the line. \t, \n, \r and \\ stand
// for a tab, a new line, a carriage return and a backslash.
class CStringTable final
{
public:
    using CEntries = QMap<int, QString>;

    // Parses one file. On failure returns false and a message naming the line.
    static bool ParseFile(const QByteArray& data, CEntries& entries, QString& strError);

    // Where a program's files are compiled in.
    static QString ResourceFolder(EProgram program);

    // Reads every language file of a program from a folder. Returns false when a file is damaged
    // or two texts land on the same id (errorString() has a line for each); what could be read
    // is kept.
    bool Load(const QString& strFolder, EProgram program);
    QString errorString() const { return m_strError; }

    QString LoadString(int nId) const { return m_texts.value(nId); }
    bool Contains(int nId) const { return m_texts.contains(nId); }
    void SetString(int nId, const QString& strText) { m_texts.insert(nId, strText); }

private:
    bool AddFile(const QString& strPath, int nOffset);
    void AddError(const QString& strError);

    QHash<int, QString> m_texts;
    QString m_strError;
};

} // namespace Twinora
