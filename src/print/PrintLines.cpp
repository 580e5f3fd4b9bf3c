/*
 * Prints editor lines on a paged Qt device, either a printer or a PDF writer. PrintLines works out
 * the span, sets copies and title, and runs a TPrintJob. The job measures the page, opens a
 * QPainter, and paints header, body lines and footer page by page, using the PrintLayout
 * arithmetic for positions and breaks. After each page it reports the page number to OnProgress,
 * which can stop the job. All text goes through TCellPainter, which puts every character in a
 * fixed-width cell and caches one raw font per bold and italic combination. Colours pass through
 * PaperColor.
 */
#include "print/PrintLines.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include <QFontMetrics>
#include <QGlyphRun>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>

#include "editview/QtText.h"
#include "editor/TmwCustomEdit.h"
#include "highlighter/HighLighter.h"

namespace orbelin {

namespace {

// Paper is white whatever the desktop's theme, so system colours print as they
// look on a light desktop: a dark theme's white window text would vanish.
QColor PaperColor(TColor color) {
    // A plain TColor holds red in the low byte, then green, then blue.
    if (!IsSystemColor(color))
        return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    // The table is indexed by the colour number with kSystemColorFlag cleared, and numbers past
    // its 25 entries print black.
    static constexpr std::array<QRgb, 25> kLightDesktop = {
        0xFFC8C8C8,  // clScrollBar
        0xFF000000,  // clBackground
        0xFF99B4D1,  // clActiveCaption
        0xFFBFCDDB,  // clInactiveCaption
        0xFFF0F0F0,  // clMenu
        0xFFFFFFFF,  // clWindow
        0xFF646464,  // clWindowFrame
        0xFF000000,  // clMenuText
        0xFF000000,  // clWindowText
        0xFF000000,  // clCaptionText
        0xFFB4B4B4,  // clActiveBorder
        0xFFF4F7FC,  // clInactiveBorder
        0xFFABABAB,  // clAppWorkSpace
        0xFF3399FF,  // clHighlight
        0xFFFFFFFF,  // clHighlightText
        0xFFF0F0F0,  // clBtnFace
        0xFFA0A0A0,  // clBtnShadow
        0xFF6D6D6D,  // clGrayText
        0xFF000000,  // clBtnText
        0xFF434E54,  // clInactiveCaptionText
        0xFFFFFFFF,  // clBtnHighlight
        0xFF696969,  // cl3DDkShadow
        0xFFE3E3E3,  // cl3DLight
        0xFF000000,  // clInfoText
        0xFFFFFFE1,  // clInfoBk
    };
    const TColor index = color & ~kSystemColorFlag;
    return index < kLightDesktop.size() ? QColor::fromRgb(kLightDesktop[index]) : QColor(Qt::black);
}

// The locale's long time format names the time zone, which a page header has
// no use for; what remains is hours, minutes and seconds.
QString TimeFormatWithoutZone(const QString& format) {
    // Unquoted 't' letters, the zone in a Qt time format, are dropped, while quoted text and the
    // quotes themselves are kept. trimmed() then removes the space left behind: "h:mm:ss AP t"
    // gives "h:mm:ss AP".
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        result += c;
    }
    return result.trimmed();
}

// Only these bits change the face. Underline and strike-out are painted as rectangles, so the face
// cache is keyed by these bits alone.
constexpr TFontStyles kFaceStyles = fsBold | fsItalic;

QFont StyledFont(QFont font, TFontStyles style) {
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    // Underline and strike-out are cleared here because Draw paints them itself across the whole
    // run width.
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

struct TCellStyle {
    TFontStyles Style = 0;
    QColor Foreground = Qt::black;
    std::optional<QColor> Background;  // none: the page shows through
};

// Paints runs of characters one cell each. Glyphs go out as one positioned glyph
// run per call (a per-character drawText costs ten times as much on a PDF);
// characters the face has no glyph for fall back to the painter's font matching.
class TCellPainter {
public:
    TCellPainter(QPainter& painter, const QFont& baseFont, const TPrintPageMetrics& metrics)
        : painter_(painter), baseFont_(baseFont), metrics_(metrics) {}

    // Every character takes CharWidth whatever its glyph's advance, so a run is count*CharWidth
    // wide. The background is filled first, then the glyphs are painted over it.
    void Draw(const QString& text, int x, int y, const TCellStyle& cell) {
        if (text.isEmpty()) return;
        const qreal cw = metrics_.CharWidth;
        const qreal width = cw * text.size();
        if (cell.Background) painter_.fillRect(QRectF(x, y, width, metrics_.LineHeight), *cell.Background);

        const Face& face = FaceFor(cell.Style);
        const qreal baseline = y + metrics_.Ascent;
        QString shown = text;
        // Control characters become blanks, so they keep their cell but draw nothing.
        for (QChar& c : shown)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u' ';

        QList<quint32> glyphs = face.raw.glyphIndexesForString(shown);
        painter_.setPen(cell.Foreground);
        // When the counts differ, glyph indexes cannot be paired with cells one to one, so the
        // whole run falls back to per-character drawing.
        if (glyphs.size() != shown.size()) {
            DrawOneByOne(shown, 0, shown.size(), x, baseline, face);
        } else {
            QList<quint32> runGlyphs;
            QList<QPointF> positions;
            runGlyphs.reserve(glyphs.size());
            positions.reserve(glyphs.size());
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                // Blanks are skipped, since the background is already painted and a space glyph
                // adds nothing.
                if (shown[i] == u' ') continue;
                // Glyph 0 means the face lacks the character. Only that cell goes through font
                // matching, and the rest stay in the run.
                if (glyphs[i] == 0) {
                    DrawOneByOne(shown, i, 1, x, baseline, face);
                    continue;
                }
                runGlyphs.push_back(glyphs[i]);
                positions.push_back(QPointF(x + cw * i, baseline));
            }
            if (!runGlyphs.isEmpty()) {
                QGlyphRun run;
                run.setRawFont(face.raw);
                run.setGlyphIndexes(runGlyphs);
                run.setPositions(positions);
                // The positions are already absolute page coordinates, so the run is drawn at the
                // origin.
                painter_.drawGlyphRun(QPointF(0, 0), run);
            }
        }

        if (cell.Style & (fsUnderline | fsStrikeOut)) {
            // The thickness is at least one dot. The underline sits below the baseline by
            // underlinePos, and the strike-out above it by strikeOutPos.
            const qreal thickness = std::max<qreal>(face.metrics.lineWidth(), 1.0);
            if (cell.Style & fsUnderline)
                painter_.fillRect(QRectF(x, baseline + face.metrics.underlinePos(), width, thickness),
                                  cell.Foreground);
            if (cell.Style & fsStrikeOut)
                painter_.fillRect(QRectF(x, baseline - face.metrics.strikeOutPos(), width, thickness),
                                  cell.Foreground);
        }
    }

private:
    struct Face {
        QFont font;
        QRawFont raw;
        QFontMetricsF metrics{QFont()};
    };

    // A face is built on first use for its style key. save and restore leave the painter's current
    // font as it was.
    const Face& FaceFor(TFontStyles style) {
        const int key = style & kFaceStyles;
        if (!faces_[key]) {
            painter_.save();
            painter_.setFont(StyledFont(baseFont_, style));
            // The painter's font is resolved for the device's resolution, and so
            // is a raw font taken from it.
            Face face{painter_.font(), QRawFont::fromFont(painter_.font()),
                      QFontMetricsF(painter_.font(), painter_.device())};
            painter_.restore();
            faces_[key] = std::move(face);
        }
        return *faces_[key];
    }

    void DrawOneByOne(const QString& text, qsizetype from, qsizetype count, int x, qreal baseline,
                      const Face& face) {
        painter_.save();
        painter_.setFont(face.font);
        // Positions still count from the run's start x, so fallback characters land in the same
        // cells as glyph-run characters.
        for (qsizetype i = from; i < from + count; ++i)
            if (text[i] != u' ')
                painter_.drawText(QPointF(x + qreal(metrics_.CharWidth) * i, baseline), QString(text[i]));
        painter_.restore();
    }

    QPainter& painter_;
    QFont baseFont_;
    const TPrintPageMetrics& metrics_;
    // One lazily filled slot per bold and italic combination.
    std::array<std::optional<Face>, 4> faces_;
};

class TPrintJob {
public:
    TPrintJob(TmwCustomEdit& editor, QPagedPaintDevice& device, QFont font,
              const TmwPrintOptions& options, const TPrintEnvironment& environment,
              const TPrintSpan& span)
        : editor_(editor), device_(device), font_(std::move(font)), options_(options),
          environment_(environment), span_(span) {
        // Date and time are fixed once per job, so every page shows the same values.
        // environment.Now, when valid, replaces the clock.
        const QDateTime now = environment.Now.isValid() ? environment.Now : QDateTime::currentDateTime();
        macros_.Title = options.JobTitle;
        macros_.Date = PrintDateText(now);
        macros_.Time = PrintTimeText(now);
    }

    // Metrics are measured before the painter begins because cells_ and every position read them.
    // A page break is checked only between lines, so the last line never opens an empty page.
    // After a finished page's footer, a false from OnProgress stops the job, and a failed newPage
    // throws. The final KeepGoing result is ignored because nothing is left to print.
    void Run() {
        metrics_ = MeasurePrintPage(device_, font_, options_);
        if (!painter_.begin(&device_)) throw EPrinter(StartError());
        // From here on the job is ended normally whatever happens, so that the
        // pages printed so far reach the printer.
        struct TEndJob {
            QPainter& painter;
            ~TEndJob() {
                if (painter.isActive()) painter.end();
            }
        } endJob{painter_};

        painter_.setFont(font_);
        painter_.setBackgroundMode(Qt::TransparentMode);
        // cells_ keeps references to painter_, font_ and metrics_, all members, so it is created
        // only once they are set.
        cells_.emplace(painter_, font_, metrics_);
        // right_ is the right edge of the printable text, used by clipping and by alignment.
        right_ = metrics_.PageWidth - metrics_.Margins.Right;

        int y = metrics_.Margins.Top;
        PrintHeaderFooter(options_.HeaderLines, y);
        for (int line = span_.FirstLine; line <= span_.LastLine; ++line) {
            PrintBodyLine(line, y);
            y += metrics_.LineHeight;
            if (line < span_.LastLine &&
                PageIsFull(y, metrics_.LineHeight, FooterCount(), metrics_.PageHeight,
                           metrics_.Margins.Bottom)) {
                PrintFooter();
                if (!KeepGoing()) return;
                if (!device_.newPage()) throw EPrinter("The printer could not start a new page");
                ++macros_.PageNumber;
                y = metrics_.Margins.Top;
                PrintHeaderFooter(options_.HeaderLines, y);
            }
        }
        PrintFooter();
        KeepGoing();
    }

private:
    int FooterCount() const { return int(options_.FooterLines.size()); }

    // With no callback set, the job always continues.
    bool KeepGoing() {
        return !environment_.OnProgress || environment_.OnProgress(macros_.PageNumber);
    }

    std::string StartError() const {
        if (auto* printer = dynamic_cast<QPrinter*>(&device_)) {
            if (printer->outputFormat() == QPrinter::PdfFormat)
                return "Cannot create file " + printer->outputFileName().toStdString();
            return "The printer \"" + printer->printerName().toStdString() +
                   "\" could not start the print job";
        }
        return "The print job could not be started";
    }

    void PrintFooter() {
        // The footer is placed upward from the bottom margin, so it sits at the same height
        // whether the body filled the page or not.
        int y = FooterTop(metrics_.PageHeight, metrics_.Margins.Bottom, FooterCount(),
                          metrics_.LineHeight);
        PrintHeaderFooter(options_.FooterLines, y);
    }

    // Header and footer take the base font and the page's background, never a
    // token's style.
    void PrintHeaderFooter(const std::vector<THeaderFooterLine>& lines, int& y) {
        // The painter's font is font_, set in Run, and its advance gives the width that AlignedX
        // aligns.
        const QFontMetrics fm = painter_.fontMetrics();
        for (const THeaderFooterLine& line : lines) {
            const QString text = Utf8OrLatin1(ExpandPrintMacros(line.Text, macros_));
            const int x = AlignedX(line.Alignment, fm.horizontalAdvance(text), metrics_.Margins.Left,
                                   right_);
            // Each line is clipped to its own band up to right_, so text cannot spill past the
            // right margin or into the next line.
            painter_.setClipRect(QRect(0, y, right_, metrics_.LineHeight));
            cells_->Draw(text, x, y, BaseStyle());
            painter_.setClipping(false);
            y += metrics_.LineHeight;
        }
    }

    void PrintBodyLine(int line, int y) {
        const std::string_view text = editor_.Line(line);
        const TLinePart part = LinePart(span_, line, int(text.size()));
        if (!part.Prints()) return;

        painter_.setClipRect(QRect(0, y, right_, metrics_.LineHeight));
        // Tokens are walked only when UseAttributes is set and the editor has a highlighter.
        // Otherwise the line's part prints in one base style.
        TmwCustomHighLighter* highlighter = options_.UseAttributes ? editor_.HighLighter() : nullptr;
        if (!highlighter) {
            DrawColumns(text, part, part.First, part.Last, y, BaseStyle());
        } else {
            // Printed columns are stored columns: a tab takes one cell.
            editor_.WalkTokens(line, [&](const TLineToken& token) {
                // A token's 0-based Start becomes 1-based columns, cut to the part: Start 4,
                // length 3 covers 5..7, and a part of 6..20 leaves 6..7.
                const int first = std::max(token.Start + 1, part.First);
                const int last = std::min(token.Start + token.Length(), part.Last);
                if (first <= last) DrawColumns(text, part, first, last, y, TokenStyle(token.Attribute));
                // Returning false once a token reaches part.Last ends the walk for the rest of the
                // line.
                return last < part.Last;
            });
        }
        painter_.setClipping(false);
    }

    // Base text uses the environment's font colour, passed through PaperColor, with no background,
    // so the page shows through.
    TCellStyle BaseStyle() const { return TCellStyle{0, PaperColor(environment_.FontColor), {}}; }

    TCellStyle TokenStyle(const TmwHighLightAttributes* attribute) const {
        TCellStyle cell = BaseStyle();
        if (!attribute) return cell;
        // The font style applies even when colours are suppressed.
        cell.Style = attribute->Style();
        if (options_.SuppressColours) return cell;
        cell.Foreground = PaperColor(attribute->Foreground());
        // A background equal to the editor's background is left unpainted, so it prints as paper.
        if (attribute->Background() != environment_.EditorBackground)
            cell.Background = PaperColor(attribute->Background());
        return cell;
    }

    void DrawColumns(std::string_view text, const TLinePart& part, int first, int last, int y,
                     const TCellStyle& cell) {
        // Bytes first..last (1-based, inclusive) are taken as Latin-1 characters.
        const QString chars = QString::fromLatin1(text.data() + first - 1, last - first + 1);
        cells_->Draw(chars, ColumnX(span_, part, first, metrics_.Margins.Left, metrics_.CharWidth), y,
                     cell);
    }

    TmwCustomEdit& editor_;
    QPagedPaintDevice& device_;
    QFont font_;
    const TmwPrintOptions& options_;
    const TPrintEnvironment& environment_;
    TPrintSpan span_;
    TPrintMacroValues macros_;
    TPrintPageMetrics metrics_;
    QPainter painter_;
    std::optional<TCellPainter> cells_;
    int right_ = 0;
};

}  // namespace

QFont PrinterFont(const QFont& font) {
    QFont result = font;
    // A size in pixels belongs to the screen; on paper the size in points holds.
    if (result.pointSizeF() <= 0 && result.pixelSize() > 0) result.setPointSizeF(result.pixelSize() * 0.75);
    return result;
}

TPrintPageMetrics MeasurePrintPage(const QPagedPaintDevice& device, const QFont& printerFont,
                                   const TmwPrintOptions& options) {
    TPrintPageMetrics m;
    m.DpiX = device.logicalDpiX();
    m.DpiY = device.logicalDpiY();
    // The paint rect's top-left, in device pixels, gives the unprintable offsets subtracted from
    // each margin.
    const QRect paintRect = device.pageLayout().paintRectPixels(device.logicalDpiX());
    m.OffsetX = paintRect.left();
    m.OffsetY = paintRect.top();
    m.PageWidth = device.width();
    m.PageHeight = device.height();
    m.Margins = MarginsToDots(options.MarginRect, options.MarginUnit, m.DpiX, m.DpiY, m.OffsetX,
                              m.OffsetY);
    QFont measured = printerFont;
    // With attributes in use, measuring bold italic text sizes the cell and line height for the
    // widest face drawn.
    if (options.UseAttributes) {
        measured.setBold(true);
        measured.setItalic(true);
    }
    const QFontMetrics fm(measured, &device);
    m.CharWidth = fm.averageCharWidth();
    // Line height adds the font's leading only when it is positive.
    m.LineHeight = fm.height() + std::max(fm.leading(), 0);
    m.Ascent = fm.ascent();
    return m;
}

std::string PrintDateText(const QDateTime& now) {
    return QLocale::system().toString(now.date(), QLocale::ShortFormat).toStdString();
}

std::string PrintTimeText(const QDateTime& now) {
    const QLocale locale = QLocale::system();
    return locale.toString(now.time(), TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)))
        .toStdString();
}

void PrintLines(TmwCustomEdit& editor, QPagedPaintDevice& device, const QFont* font,
                const TmwPrintOptions& options, const TPrintEnvironment& environment) {
    // A selection print with nothing selected prints nothing, and an empty span ends the call
    // below as well.
    if (options.PrintSelection && !editor.SelAvail()) return;
    const TPrintSpan span =
        options.PrintSelection
            ? SelectionSpan(TPrintSelectionKind::Stream, editor.BlockBegin().y, editor.BlockBegin().x,
                            editor.BlockEnd().y, editor.BlockEnd().x, editor.LineCount())
            : TextRangeSpan(options.TextRange, editor.LineCount());
    if (!span.HasLines()) return;

    if (auto* printer = dynamic_cast<QPrinter*>(&device)) {
        // At least one copy is requested even when CopyCount is 0 or negative.
        printer->setCopyCount(std::max(options.CopyCount, 1));
        printer->setDocName(Utf8OrLatin1(options.JobTitle));
    } else if (auto* writer = dynamic_cast<QPdfWriter*>(&device)) {
        writer->setTitle(Utf8OrLatin1(options.JobTitle));
    }
    // The given font wins over the editor font, and either is converted by PrinterFont. EPrinter
    // thrown by Run reaches the caller.
    TPrintJob job(editor, device, PrinterFont(font ? *font : environment.EditorFont), options,
                  environment, span);
    job.Run();
}

}  // namespace orbelin
