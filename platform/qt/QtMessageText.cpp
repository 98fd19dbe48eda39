#include "platform/qt/QtMessageText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zr::qt {

namespace {

// A run of a text, [start, end).
struct Run {
    qsizetype start = 0;
    qsizetype end = 0;
    qreal width = 0;
};

// The paths in `text`: its runs without spaces that hold a slash.
std::vector<Run> PathRuns(const QString& text) {
    std::vector<Run> runs;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text[i].isSpace())
            continue;
        if (text.mid(start, i - start).contains(u'/'))
            runs.push_back({start, i});
        start = i + 1;
    }
    return runs;
}

// A width no line reaches: the layout's stand-in for "no limit".
constexpr qreal kUnbounded = 1e7;
// Added to a line's width measured to a break, so that the break fits whatever the rounding.
constexpr qreal kSlack = 1;

// The paths of a block's text no wider than `room`, with their widths, measured by the block's
// layout on unbroken lines.
std::vector<Run> FittingPaths(const QTextBlock& block, QTextLayout& layout, qreal room) {
    std::vector<Run> runs = PathRuns(block.text());
    if (runs.empty())
        return runs;
    const QTextOption wrapping = layout.textOption();
    QTextOption unbroken = wrapping;
    unbroken.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(unbroken);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(kUnbounded);
    layout.endLayout();
    for (Run& run : runs) {
        const QTextLine line = layout.lineForTextPosition(int(run.start));
        run.width = line.cursorToX(int(run.end)) - line.cursorToX(int(run.start));
    }
    layout.setTextOption(wrapping);
    std::erase_if(runs, [room](const Run& run) { return run.width > room; });
    return runs;
}

// A line that ends inside a path that fits ends before it instead, or, starting with it, holds it
// whole.
void KeepPathWhole(QTextLine& line, const std::vector<Run>& paths) {
    const qsizetype start = line.textStart();
    const qsizetype end = start + line.textLength();
    for (const Run& path : paths) {
        if (path.start < start || path.start >= end || path.end <= end)
            continue;
        if (path.start > start)
            line.setLineWidth(line.cursorToX(int(path.start)) - line.cursorToX(int(start)) +
                              kSlack);
        else
            line.setLineWidth(path.width + kSlack);
        return;
    }
}

// Where a line narrower than the width lies along it, as the alignment puts it.
qreal AlignedX(Qt::Alignment alignment, qreal width, qreal lineWidth) {
    if (width >= kUnbounded || lineWidth >= width)
        return 0;
    if (alignment & Qt::AlignHCenter)
        return (width - lineWidth) / 2;
    if (alignment & (Qt::AlignRight | Qt::AlignTrailing))
        return width - lineWidth;
    return 0;
}

// Lays the document's blocks out one below the other as the stock layout lays out plain
// paragraphs, with each path that fits the room on one line (Qt's own layout breaks after any
// slash and keeps no run whole but at a paragraph's level).
class PathKeepingLayout final : public QAbstractTextDocumentLayout {
public:
    PathKeepingLayout(QTextDocument* document, qreal room)
        : QAbstractTextDocumentLayout(document), room_(room) {}

    void draw(QPainter* painter, const PaintContext& context) override {
        painter->save();
        painter->setPen(context.palette.color(QPalette::Text));
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            DrawBlock(*painter, context, block);
        painter->restore();
    }

    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override {
        const QTextBlock last = document()->lastBlock();
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const QRectF rect = line.rect().translated(layout->position());
                const bool lastLine = block == last && i == layout->lineCount() - 1;
                if (point.y() >= rect.bottom() && !lastLine)
                    continue;
                if (accuracy == Qt::ExactHit && !rect.contains(point))
                    return -1;
                return block.position() + line.xToCursor(point.x() - layout->position().x());
            }
        }
        return accuracy == Qt::ExactHit ? -1 : 0;
    }

    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return size_; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {QPointF(0, 0), size_}; }
    QRectF blockBoundingRect(const QTextBlock& block) const override {
        const QTextLayout* layout = block.layout();
        return layout->boundingRect().translated(layout->position());
    }

protected:
    void documentChanged(int, int, int) override {
        const QTextFrameFormat frame = document()->rootFrame()->frameFormat();
        const qreal textWidth = document()->textWidth();
        const qreal width =
            textWidth < 0
                ? kUnbounded
                : std::max<qreal>(0, textWidth - frame.leftMargin() - frame.rightMargin());
        qreal y = frame.topMargin();
        qreal widest = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            QTextLayout& layout = *block.layout();
            layout.setPosition(QPointF(frame.leftMargin(), y));
            widest = std::max(widest, LayOutBlock(block, layout, width));
            y += layout.boundingRect().height();
        }
        const qreal margins = frame.leftMargin() + frame.rightMargin();
        size_ = QSizeF(std::max(textWidth, widest + margins), y + frame.bottomMargin());
        emit documentSizeChanged(size_);
        emit update();
    }

private:
    // Lays out one block from the top of its layout; gives the width of its widest line.
    qreal LayOutBlock(const QTextBlock& block, QTextLayout& layout, qreal width) const {
        QTextOption option = document()->defaultTextOption();
        if (block.blockFormat().hasProperty(QTextFormat::BlockAlignment))
            option.setAlignment(block.blockFormat().alignment());
        if (width >= kUnbounded)
            option.setWrapMode(QTextOption::ManualWrap);
        layout.setTextOption(option);
        const bool wraps = option.wrapMode() != QTextOption::NoWrap &&
                           option.wrapMode() != QTextOption::ManualWrap;
        const std::vector<Run> paths =
            wraps ? FittingPaths(block, layout, room_) : std::vector<Run>{};
        layout.beginLayout();
        qreal y = 0;
        qreal widest = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (wraps)
                KeepPathWhole(line, paths);
            line.setPosition(QPointF(AlignedX(option.alignment(), width, line.width()), y));
            y += line.height();
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        return widest;
    }

    void DrawBlock(QPainter& painter, const PaintContext& context, const QTextBlock& block) const {
        const int from = block.position();
        const int length = block.length();
        QList<QTextLayout::FormatRange> selections;
        for (const Selection& selection : context.selections) {
            const int start = std::max(selection.cursor.selectionStart() - from, 0);
            const int end = std::min(selection.cursor.selectionEnd() - from, length);
            if (start < end)
                selections.append({start, end - start, selection.format});
        }
        QTextLayout& layout = *block.layout();
        layout.draw(&painter, QPointF(0, 0), selections, context.clip);
        if (context.cursorPosition >= from && context.cursorPosition < from + length)
            layout.drawCursor(&painter, QPointF(0, 0), context.cursorPosition - from);
    }

    qreal room_;
    QSizeF size_;
};

// The widest run of `text` that no line breaks: a word, or a path that fits the room.
int WidestUnbreakable(const QString& text, const QFontMetrics& metrics, int room) {
    std::vector<Run> paths = PathRuns(text);
    std::erase_if(paths, [&](const Run& path) {
        return metrics.horizontalAdvance(text.mid(path.start, path.end - path.start)) > room;
    });
    const auto inPath = [&paths](qsizetype at) {
        return std::any_of(paths.begin(), paths.end(),
                           [at](const Run& path) { return path.start < at && at < path.end; });
    };
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    int widest = 0;
    qsizetype start = 0;
    while (breaks.toNextBoundary() != -1) {
        const qsizetype end = breaks.position();
        if (inPath(end))
            continue;
        widest =
            std::max(widest, metrics.horizontalAdvance(text.mid(start, end - start).trimmed()));
        start = end;
    }
    return widest;
}

// A label's text in a read-only, selectable editor of its own, laid out by PathKeepingLayout: as
// tall as its lines at any width, without frame, scroll bars or background, in the label's font
// and colours, so that it looks as the label did.
class MessageText final : public QTextEdit {
public:
    MessageText(const QLabel& label, int room) : measure_(new QTextDocument(this)) {
        setReadOnly(true);
        setTextInteractionFlags(label.textInteractionFlags() | Qt::TextSelectableByMouse);
        setFocusPolicy(Qt::ClickFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setFont(label.font());
        setPalette(TextColouredAs(label));
        setViewportMargins(label.contentsMargins());
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        auto* shown = new QTextDocument(this);
        for (QTextDocument* document : {shown, measure_}) {
            document->setDocumentMargin(0);
            document->setDefaultFont(label.font());
            document->setDocumentLayout(new PathKeepingLayout(document, room));
            document->setPlainText(label.text());
        }
        setDocument(shown);
        measure_->setTextWidth(-1);
        natural_ = std::min(room, int(std::ceil(measure_->size().width())));
        least_ = std::min(room, WidestUnbreakable(label.text(), fontMetrics(), room));
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QMargins margins = viewportMargins();
        measure_->setTextWidth(std::max(0, width - margins.left() - margins.right()));
        return int(std::ceil(measure_->size().height())) + margins.top() + margins.bottom();
    }
    QSize sizeHint() const override { return Around(natural_); }
    QSize minimumSizeHint() const override { return Around(least_); }

private:
    // The size that holds a text `width` wide, margins and all.
    QSize Around(int width) const {
        const QMargins margins = viewportMargins();
        const int outer = width + margins.left() + margins.right();
        return {outer, heightForWidth(outer)};
    }

    // The label's palette with its text colour as the editor's.
    static QPalette TextColouredAs(const QLabel& label) {
        QPalette palette = label.palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setBrush(group, QPalette::Text, palette.brush(group, label.foregroundRole()));
        return palette;
    }

    QTextDocument* measure_; // the same text, laid out to tell a width's height
    int natural_ = 0;
    int least_ = 0;
};

} // namespace

void ShowMessageText(QLabel& label, int room) {
    QLayout* layout = label.parentWidget() ? label.parentWidget()->layout() : nullptr;
    if (!layout)
        return;
    auto* text = new MessageText(label, room);
    QLayoutItem* was = layout->replaceWidget(&label, text);
    if (!was) {
        delete text;
        return;
    }
    delete was;
    label.hide();
    // Lines fewer than the row holds lie where the label put them.
    layout->setAlignment(text, label.alignment() & Qt::AlignVertical_Mask);
}

} // namespace zr::qt
