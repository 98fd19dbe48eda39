/*
 * Picks a label's Alt+letter. PickLetter looks for a free letter first at a word start and then
 * anywhere. WithMnemonic escapes "&", marks the pick and records it in `taken`, so later labels
 * avoid it.
 */
#include "platform/qt/QtMnemonic.h"

namespace zr::qt {

namespace {

// Letters and digits both qualify; comparing in lower case makes "A" and "a" the same key.
bool Free(const QString& text, qsizetype i, const QString& taken) {
    return text[i].isLetterOrNumber() && !taken.contains(text[i].toLower());
}

qsizetype PickLetter(const QString& text, const QString& taken) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool wordStart = i == 0 || !text[i - 1].isLetterOrNumber();
        if (wordStart && Free(text, i, taken))
            return i;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (Free(text, i, taken))
            return i;
    }
    return -1;
}

} // namespace

QString WithMnemonic(const QString& text, QString& taken) {
    QString marked = text;
    marked.replace(QLatin1Char('&'), QLatin1String("&&"));
    const qsizetype pick = PickLetter(text, taken);
    if (pick < 0)
        return marked;
    taken += text[pick].toLower();
    // Each "&" before the letter was doubled.
    marked.insert(pick + text.left(pick).count(QLatin1Char('&')), QLatin1Char('&'));
    return marked;
}

} // namespace zr::qt
