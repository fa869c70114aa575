// The model editor and the error strip.
#include "app/ModelEditor.h"

#include "app/ModelCodePage.h"

#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/Graphics.h"
#include "platform/Messages.h"
#include "platform/QtConvert.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerpascal.h>

#include <QAction>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// Scintilla's key handling types only printable characters and drops the invisible format
// characters (the soft hyphen, which Windows-1250 holds); such a key's text goes in as an input
// method's commit does, which inserts whatever it is given.
bool StartsWithFormatCharacter(const QString& text)
{
    return !text.isEmpty() && text.at(0).category() == QChar::Other_Format;
}

using qv::AnsiToQString;
using qv::QStringToAnsi;

constexpr int kSectionMarkers[ModelText::kSectionCount] = {0, 1, 2};
constexpr int kSectionIndicator = 8;
constexpr int kSectionMarkerMask = 0x7;

QFont EditorFont()
{
    QFont font(QString::fromStdString(qv::MapFaceName("Courier New")));
    font.setStyleHint(QFont::Monospace);
    // 13 pixels at 96 dpi; Scintilla takes sizes in points.
    font.setPointSize(10);
    // The section line colouring sets the font bold, which makes the whole text bold.
    font.setBold(true);
    return font;
}

QFont GutterFont()
{
    QFont font(QString::fromStdString(qv::MapFaceName("Courier New")));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(8); // 11 pixels at 96 dpi
    return font;
}

// Keywords of the "vb" lexer (its first keyword list, lower case as the lexer compares).
const char kBasicKeywords[] =
    "and as boolean byref byte byval call case catch class const dim do double each else elseif empty end "
    "error exit false finally for function get goto if imports in integer is let like long loop me mod new "
    "next not nothing null object on or private property public redim rem resume return select set single "
    "step string sub then to true try until variant wend while with xor";

}

TModelEditor::TModelEditor(QWidget* parent)
    : QsciScintilla(parent)
{
    setObjectName("codeEditor");
    setUtf8(true);
    setEolMode(EolWindows);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);

    m_lexers[0] = std::make_unique<QsciLexerPascal>();
    m_lexers[1] = std::make_unique<QsciLexerCPP>();
    m_lexers[2] = std::make_unique<QsciLexerJavaScript>();
    for (auto& lexer : m_lexers)
        ConfigureLexer(lexer.get());

    // Options: automatic indent, smart tab deletion, blanks for tabs, scrolling past
    // the end of a line, scroll bars only when needed, no right-edge marker; smart tabs and the
    // enhanced End key are handled with the other keys.
    setAutoIndent(true);
    setTabIndents(true);
    setBackspaceUnindents(true);
    setIndentationsUseTabs(false);
    setEdgeMode(EdgeNone);
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, SCVS_USERACCESSIBLE);
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The editor's own clipboard keys go; the window's clipboard actions paste, cut and copy.
    for (int key : {(Qt::CTRL | Qt::Key_Insert).toCombined(), (Qt::SHIFT | Qt::Key_Delete).toCombined(), (Qt::SHIFT | Qt::Key_Insert).toCombined(),
             (Qt::CTRL | Qt::Key_V).toCombined()}) {
        if (QsciCommand* command = standardCommands()->boundTo(key)) {
            if (command->key() == key)
                command->setKey(0);
            if (command->alternateKey() == key)
                command->setAlternateKey(0);
        }
    }

    for (int which = 0; which < ModelText::kSectionCount; ++which) {
        markerDefine(Background, kSectionMarkers[which]);
        setMarkerBackgroundColor(SectionBackground(which), kSectionMarkers[which]);
    }
    indicatorDefine(TextColorIndicator, kSectionIndicator);
    setIndicatorForegroundColor(SectionForeground(), kSectionIndicator);

    // The component's own handler of typed characters narrows the character's code to 8 bits
    // before its automatic indentation looks at it, so that "č" (U+010D) is taken for Enter and
    // re-indents its line, and it indents by the lexer's block rules. The editor indents a new
    // line itself, as the line above it is indented (OnCharAdded); the component's handler does
    // nothing else this editor uses (no auto-completion, no call tips).
    disconnect(this, SIGNAL(SCN_CHARADDED(int)), this, SLOT(handleCharAdded(int)));
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, &TModelEditor::OnCharAdded);

    SetLanguage(0);
    connect(this, &QsciScintilla::textChanged, this, &TModelEditor::OnTextChanged);
}

TModelEditor::~TModelEditor()
{
    // The lexers die with the editor; detach the current one first so it is not used while dying.
    setLexer(nullptr);
}

QColor TModelEditor::SectionBackground(int which)
{
    switch (which) {
    case 0:
        return QColor(255, 0, 0);
    case 1:
        return QColor(255, 128, 0);
    default:
        return QColor(0, 128, 0);
    }
}

QColor TModelEditor::SectionForeground()
{
    return QColor(216, 216, 216);
}

QColor TModelEditor::EditorBackground()
{
    return QColor(255, 255, 174);
}

bool TModelEditor::IsRemovedKey(int key)
{
    return key == (Qt::CTRL | Qt::Key_Insert).toCombined() || key == (Qt::SHIFT | Qt::Key_Delete).toCombined()
        || key == (Qt::SHIFT | Qt::Key_Insert).toCombined() || key == (Qt::CTRL | Qt::Key_V).toCombined();
}

void TModelEditor::ConfigureLexer(QsciLexer* lexer)
{
    lexer->setDefaultFont(EditorFont());
    lexer->setFont(EditorFont(), -1);
    lexer->setDefaultPaper(EditorBackground());
    lexer->setPaper(EditorBackground(), -1);
}

void TModelEditor::ApplyCommonStyle()
{
    setMarginsFont(GutterFont());
    setMarginType(0, NumberMargin);
    setMarginWidth(0, 20);
    setMarginWidth(1, 0);
    setMarginWidth(2, 0);
    setSelectionForegroundColor(Qt::white);
    setCaretForegroundColor(Qt::black);
}

void TModelEditor::UseBasicLexer()
{
    setLexer(nullptr);
    SendScintilla(SCI_SETLEXERLANGUAGE, 0UL, "vb");
    SendScintilla(SCI_SETKEYWORDS, 0UL, kBasicKeywords);
    QFont font = EditorFont();
    QByteArray family = font.family().toUtf8();
    SendScintilla(SCI_STYLESETFONT, STYLE_DEFAULT, family.constData());
    SendScintilla(SCI_STYLESETSIZE, STYLE_DEFAULT, font.pointSize());
    SendScintilla(SCI_STYLESETBOLD, STYLE_DEFAULT, 1);
    SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, QColor(Qt::black));
    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, EditorBackground());
    SendScintilla(SCI_STYLECLEARALL);
    // Styles of the "vb" lexer: 1 comment, 2 number, 3 keyword, 4 string, 5 preprocessor, 8 date.
    SendScintilla(SCI_STYLESETFORE, 1, QColor(0, 128, 0));
    SendScintilla(SCI_STYLESETITALIC, 1, 1);
    SendScintilla(SCI_STYLESETFORE, 2, QColor(0, 0, 255));
    SendScintilla(SCI_STYLESETFORE, 3, QColor(0, 0, 128));
    SendScintilla(SCI_STYLESETFORE, 4, QColor(128, 0, 128));
    SendScintilla(SCI_STYLESETFORE, 5, QColor(128, 128, 0));
    SendScintilla(SCI_STYLESETFORE, 8, QColor(0, 0, 255));
    SendScintilla(SCI_COLOURISE, 0, -1);
}

void TModelEditor::SetLanguage(int languageIndex)
{
    if (languageIndex < 0 || languageIndex >= ModelText::kLanguageCount)
        return;
    m_language = languageIndex;
    if (languageIndex < 3)
        setLexer(m_lexers[languageIndex].get());
    else
        UseBasicLexer();
    // Changing the lexer resets the gutter font and the fixed colours.
    ApplyCommonStyle();
    SendScintilla(SCI_STYLESETBACK, STYLE_LINENUMBER, QColor(Qt::lightGray).lighter(115));
    setPaper(EditorBackground());
}

QString TModelEditor::LineText(int line) const
{
    QString text = this->text(line);
    while (!text.isEmpty() && (text.back() == '\n' || text.back() == '\r'))
        text.chop(1);
    return text;
}

ModelText::Lines TModelEditor::ModelLines() const
{
    ModelText::Lines lines;
    int count = this->lines();
    lines.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        lines.push_back(QStringToAnsi(LineText(i)));
    return lines;
}

void TModelEditor::SetModelLines(const ModelText::Lines& lines)
{
    QString text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += AnsiToQString(lines[i]);
    }
    ++m_programChange;
    setText(text);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    --m_programChange;
    // The new text is shown from its first column, and the scroll width (which only grows
    // while lines are shown) starts again from the lines of this text: the horizontal scroll
    // bar stays only when one of them is wider than the window.
    SendScintilla(SCI_SETXOFFSET, 0L);
    SendScintilla(SCI_SETSCROLLWIDTH, 1L);
}

int TModelEditor::CaretLine() const
{
    long pos = SendScintilla(SCI_GETCURRENTPOS);
    return static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, pos)) + 1;
}

int TModelEditor::CaretColumn() const
{
    long pos = SendScintilla(SCI_GETCURRENTPOS);
    long line = SendScintilla(SCI_LINEFROMPOSITION, pos);
    long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    long characters = SendScintilla(SCI_COUNTCHARACTERS, start, pos);
    long virtualSpace = SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, SendScintilla(SCI_GETMAINSELECTION));
    return static_cast<int>(characters + virtualSpace) + 1;
}

void TModelEditor::SetCaret(int line, int column)
{
    int lastLine = std::max(0, lines() - 1);
    long index = std::clamp(line - 1, 0, lastLine);
    long start = SendScintilla(SCI_POSITIONFROMLINE, index);
    long end = SendScintilla(SCI_GETLINEENDPOSITION, index);
    long pos = start;
    if (column > 1) {
        pos = SendScintilla(SCI_POSITIONRELATIVE, start, column - 1);
        if (pos <= start || pos > end)
            pos = end;
    }
    SendScintilla(SCI_GOTOPOS, pos);
    ensureLineVisible(static_cast<int>(index));
}

void TModelEditor::OnTextChanged()
{
    UpdateSectionLines();
    if (m_programChange == 0)
        emit UserChanged();
}

void TModelEditor::OnCharAdded(int character)
{
    // Only the last character of a line end (LF, or CR where lines end in CR alone) starts the
    // new line; every other character, whatever its code, leaves the indentation alone.
    const int lineEnd = eolMode() == EolMac ? '\r' : '\n';
    if (character != lineEnd || !autoIndent())
        return;
    const long position = SendScintilla(SCI_GETCURRENTPOS);
    if (position != SendScintilla(SCI_GETANCHOR))
        return;
    const long line = SendScintilla(SCI_LINEFROMPOSITION, position);
    // The indentation of the nearest line above that is not empty.
    long indent = 0;
    for (long above = line - 1; above >= 0; --above) {
        if (SendScintilla(SCI_GETLINEENDPOSITION, above) > SendScintilla(SCI_POSITIONFROMLINE, above)) {
            indent = SendScintilla(SCI_GETLINEINDENTATION, above);
            break;
        }
    }
    if (indent <= 0)
        return;
    const long before = SendScintilla(SCI_GETLINEINDENTPOSITION, line);
    SendScintilla(SCI_SETLINEINDENTATION, line, indent);
    const long after = SendScintilla(SCI_GETLINEINDENTPOSITION, line);
    // The caret keeps its place in the line's text, and stands after the indentation at least.
    long caret = position;
    if (position >= before)
        caret = position + (after - before);
    else if (after > before || position > after)
        caret = after;
    SendScintilla(SCI_SETEMPTYSELECTION, caret);
}

bool TModelEditor::InsertWithoutRefused(const QString& text, long position)
{
    QString refused;
    QString kept = KeptInModelCodePage(text, refused);
    if (refused.isEmpty())
        return false;
    RefuseCharacters(refused);
    if (isReadOnly())
        return true;
    // Line breaks as the editor keeps them, as its own paste converts them.
    kept.replace("\r\n", "\n").replace('\r', '\n').replace('\n', "\r\n");
    beginUndoAction();
    if (position >= 0)
        SendScintilla(SCI_SETEMPTYSELECTION, position);
    else
        FillVirtualSpaceBeforeSelection();
    replaceSelectedText(kept);
    endUndoAction();
    return true;
}

void TModelEditor::FillVirtualSpaceBeforeSelection()
{
    const long main = SendScintilla(SCI_GETMAINSELECTION);
    const long caret = SendScintilla(SCI_GETSELECTIONNCARET, main);
    if (caret != SendScintilla(SCI_GETSELECTIONNANCHOR, main))
        return;
    // An empty selection, or one that lies wholly in virtual space: the text goes to its start.
    const long blanks = std::min(SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, main),
        SendScintilla(SCI_GETSELECTIONNANCHORVIRTUALSPACE, main));
    if (blanks > 0) {
        const QByteArray fill(int(blanks), ' ');
        SendScintilla(SCI_INSERTTEXT, caret, fill.constData());
    }
    SendScintilla(SCI_SETEMPTYSELECTION, caret + std::max(blanks, 0L));
}

void TModelEditor::paste()
{
    const std::optional<std::u16string> text = qv::ClipboardUnicodeText();
    if (!text || !InsertWithoutRefused(QString::fromStdU16String(*text)))
        QsciScintilla::paste();
}

void TModelEditor::dropEvent(QDropEvent* event)
{
    const std::optional<std::string> bytes = qv::GetFormat(*event->mimeData(), qv::CF_UNICODETEXT);
    if (bytes && !isReadOnly()) {
        std::u16string text(bytes->size() / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = char16_t(std::uint8_t((*bytes)[2 * i]) | (std::uint8_t((*bytes)[2 * i + 1]) << 8));
        text = text.substr(0, text.find(u'\0'));
        const QPoint at = event->position().toPoint();
        const long position = SendScintilla(SCI_POSITIONFROMPOINTCLOSE, at.x(), at.y());
        // The editor's own drag state ends as with a drag that left it.
        QDragLeaveEvent leave;
        if (InsertWithoutRefused(QString::fromStdU16String(text), position >= 0 ? position : -1)) {
            QsciScintilla::dragLeaveEvent(&leave);
            event->setDropAction(Qt::CopyAction);
            event->accept();
            return;
        }
    }
    QsciScintilla::dropEvent(event);
}

void TModelEditor::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton && !isReadOnly()) {
        const std::optional<std::u16string> text = qv::ClipboardUnicodeText(true);
        const QPoint at = event->position().toPoint();
        const long position = SendScintilla(SCI_POSITIONFROMPOINT, at.x(), at.y());
        if (text && InsertWithoutRefused(QString::fromStdU16String(*text), position)) {
            event->accept();
            return;
        }
    }
    QsciScintilla::mousePressEvent(event);
}

void TModelEditor::RefuseCharacters(const QString& refused)
{
    qv::Beep();
    emit CharactersRefused(refused);
}

int TModelEditor::FindSectionLineInDocument(int which) const
{
    QByteArray needle = AnsiToQString(ModelText::SectionLine(which)).toUtf8();
    long length = SendScintilla(SCI_GETLENGTH);
    long start = 0;
    SendScintilla(SCI_SETSEARCHFLAGS, SCFIND_MATCHCASE);
    while (start < length) {
        SendScintilla(SCI_SETTARGETSTART, start);
        SendScintilla(SCI_SETTARGETEND, length);
        long found = SendScintilla(SCI_SEARCHINTARGET, static_cast<unsigned long>(needle.size()), needle.constData());
        if (found < 0)
            return -1;
        long line = SendScintilla(SCI_LINEFROMPOSITION, found);
        if (found == SendScintilla(SCI_POSITIONFROMLINE, line)
            && found + needle.size() == SendScintilla(SCI_GETLINEENDPOSITION, line))
            return static_cast<int>(line);
        start = found + 1;
    }
    return -1;
}

ModelText::SectionNumbers TModelEditor::FindSectionsInDocument() const
{
    return {FindSectionLineInDocument(0) + 1, FindSectionLineInDocument(1) + 1, FindSectionLineInDocument(2) + 1};
}

void TModelEditor::UpdateSectionLines()
{
    m_sections = FindSectionsInDocument();
    SendScintilla(SCI_MARKERDELETEALL, -1);
    SendScintilla(SCI_SETINDICATORCURRENT, kSectionIndicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0L, SendScintilla(SCI_GETLENGTH));
    const int numbers[] = {m_sections.s1, m_sections.s2, m_sections.s3};
    for (int which = 0; which < ModelText::kSectionCount; ++which) {
        int line = numbers[which] - 1;
        if (line < 0)
            continue;
        // A line that is two section lines at once cannot be; the first marker found wins anyway.
        if ((markersAtLine(line) & kSectionMarkerMask) == 0)
            markerAdd(line, kSectionMarkers[which]);
        long start = SendScintilla(SCI_POSITIONFROMLINE, line);
        long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
        SendScintilla(SCI_SETINDICATORCURRENT, kSectionIndicator);
        SendScintilla(SCI_INDICATORFILLRANGE, start, end - start);
    }
}

bool TModelEditor::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        QKeySequence key(static_cast<QKeyEvent*>(event)->keyCombination());
        const QWidget* top = window();
        for (const QAction* action : top->actions()) {
            if (action->isEnabled() && action->shortcut() == key) {
                event->ignore();
                return QAbstractScrollArea::event(event);
            }
        }
    }
    return QsciScintilla::event(event);
}

void TModelEditor::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly()) {
        const ModelText::SectionNumbers& sections = m_sections;
        int line = CaretLine();
        int column = CaretColumn();

        ModelText::EditorKey key = ModelText::EditorKey::Other;
        switch (event->key()) {
        case Qt::Key_Backspace:
            key = ModelText::EditorKey::Backspace;
            break;
        case Qt::Key_Delete:
            key = ModelText::EditorKey::Delete;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            key = ModelText::EditorKey::Enter;
            break;
        default:
            break;
        }
        bool lineAboveEmpty = line < 2
            || SendScintilla(SCI_GETLINEENDPOSITION, line - 2) == SendScintilla(SCI_POSITIONFROMLINE, line - 2);
        bool selectionHolds = hasSelectedText() && ModelText::SelectionHoldsSectionLine(QStringToAnsi(selectedText()));
        if (ModelText::KeyDownBlocked(sections, line, column, key, lineAboveEmpty, selectionHolds)) {
            event->accept();
            return;
        }
        QString typed = event->text();
        if (!typed.isEmpty() && ModelText::KeyPressBlocked(sections, line, typed.at(0).unicode())) {
            event->accept();
            return;
        }
        // A typed character the model file cannot hold does nothing, not even to the selection;
        // a key that types several characters types those the file holds.
        if (!typed.isEmpty() && typed.at(0).unicode() >= 0x20) {
            QString refused;
            const QString kept = KeptInModelCodePage(typed, refused);
            if (!refused.isEmpty()) {
                RefuseCharacters(refused);
                if (StartsWithFormatCharacter(kept))
                    TypeAsCommitted(kept);
                else if (!kept.isEmpty()) {
                    QKeyEvent keptKey(event->type(), event->key(), event->modifiers(), kept, event->isAutoRepeat(),
                        ushort(event->count()));
                    QsciScintilla::keyPressEvent(&keptKey);
                }
                event->accept();
                return;
            }
        }
        if (StartsWithFormatCharacter(typed)) {
            TypeAsCommitted(typed);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier && !hasSelectedText() && SmartTab()) {
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_End && (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
            EnhancedEnd(event->modifiers() & Qt::ShiftModifier);
            event->accept();
            return;
        }
    }
    QsciScintilla::keyPressEvent(event);
}

void TModelEditor::TypeAsCommitted(const QString& text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QsciScintilla::inputMethodEvent(&commit);
}

void TModelEditor::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    if (!isReadOnly() && !commit.isEmpty()) {
        bool blocked = ModelText::KeyPressBlocked(m_sections, CaretLine(), commit.at(0).unicode())
            || (hasSelectedText() && ModelText::SelectionHoldsSectionLine(QStringToAnsi(selectedText())));
        if (blocked) {
            // Ends any composition without inserting what it produced.
            QInputMethodEvent nothing;
            QsciScintilla::inputMethodEvent(&nothing);
            event->accept();
            return;
        }
        // Only the characters the model file holds are committed.
        QString refused;
        const QString kept = KeptInModelCodePage(commit, refused);
        if (!refused.isEmpty()) {
            RefuseCharacters(refused);
            QInputMethodEvent filtered(event->preeditString(), event->attributes());
            filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
            QsciScintilla::inputMethodEvent(&filtered);
            event->accept();
            return;
        }
    }
    QsciScintilla::inputMethodEvent(event);
}

bool TModelEditor::SmartTab()
{
    int line = CaretLine() - 1;
    int above = line - 1;
    while (above >= 0 && LineText(above).trimmed().isEmpty())
        --above;
    if (above < 0)
        return false;
    QString model = LineText(above);
    int column = CaretColumn() - 1;
    int target = column;
    while (target < model.size() && !model.at(target).isSpace())
        ++target;
    while (target < model.size() && model.at(target).isSpace())
        ++target;
    if (target >= model.size() || target <= column)
        return false;
    insert(QString(target - column, ' '));
    SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_GETCURRENTPOS) + (target - column));
    return true;
}

void TModelEditor::EnhancedEnd(bool extendSelection)
{
    int line = CaretLine() - 1;
    QString text = LineText(line);
    int lastNonBlank = static_cast<int>(text.size());
    while (lastNonBlank > 0 && text.at(lastNonBlank - 1).isSpace())
        --lastNonBlank;
    int column = CaretColumn() - 1;
    int target = column == lastNonBlank ? static_cast<int>(text.size()) : lastNonBlank;
    long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    long pos = target > 0 ? SendScintilla(SCI_POSITIONRELATIVE, start, target) : start;
    if (extendSelection) {
        SendScintilla(SCI_SETCURRENTPOS, pos);
        SendScintilla(SCI_SETSELECTIONNCARETVIRTUALSPACE, SendScintilla(SCI_GETMAINSELECTION), 0L);
    } else {
        SendScintilla(SCI_GOTOPOS, pos);
    }
    SendScintilla(SCI_CHOOSECARETX);
    SendScintilla(SCI_SCROLLCARET);
}

TErrorStatus::TErrorStatus(QWidget* parent)
    : QsciScintilla(parent)
{
    setObjectName("tbErrorStatus");
    setUtf8(true);
    QFont font(QString::fromStdString(qv::MapFaceName("Courier New")));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(9); // 12 pixels at 96 dpi
    setFont(font);
    setPaper(Background());
    setColor(Qt::black);
    setWrapMode(WrapWord);
    for (int margin = 0; margin < 5; ++margin)
        setMarginWidth(margin, 0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SendScintilla(SCI_SETHSCROLLBAR, 0);
    SendScintilla(SCI_SETVSCROLLBAR, 0);
    setCaretLineVisible(false);
    setReadOnly(true);
    setFixedHeight(35);
    setFrameShape(QFrame::NoFrame);
}

QColor TErrorStatus::Background()
{
    return QColor(248, 202, 171);
}

void TErrorStatus::SetStatusText(const QString& text)
{
    setReadOnly(false);
    setText(text);
    setReadOnly(true);
}
