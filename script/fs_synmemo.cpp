// The code editor control and its find window: Qt events forwarded to the editor core.
#include "script/fs_synmemo.h"

#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <exception>

namespace fs {

namespace {

// The editor exchanges plain text with the clipboard.
std::string ClipboardText() { return qv::ClipboardText(); }

void SetClipboardText(const std::string& text) { qv::SetClipboardText(text); }

// Reports a failure inside an event handler without letting it leave the handler.
template <typename Handler>
void Guarded(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        // What the handler did before it threw stays done; only the rest of it is skipped.
        qv::ShowErrorMessage(error.what());
    }
}

// Packs the Qt modifiers into the bit set the editor core expects. Meta and keypad modifiers are
// dropped.
TMemoShift ShiftOf(Qt::KeyboardModifiers modifiers)
{
    TMemoShift shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    return shift;
}

// The platform key code of a Qt key event; 0 for keys the editor has no use for.
int VirtualKey(const QKeyEvent& event)
{
    int key = event.key();
    switch (key) {
    case Qt::Key_Backspace: return vk::Back;
    // Qt reports Shift+Tab as Key_Backtab. Both give the same code, and the shift state passed
    // beside it tells them apart.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_PageUp: return vk::Prior;
    case Qt::Key_PageDown: return vk::Next;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_F3: return vk::F3;
    default: break;
    }
    // Qt's codes for digits and letters equal their ASCII codes. A letter gives its upper-case
    // code whether or not Shift is held.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    // With Shift held the digit row reports its symbols; the X11 key codes 10 to 19 are the
    // digits 1 to 9 and 0.
    quint32 scanCode = event.nativeScanCode();
    // Scan code 12 gives '1' + 2 = '3'. The 0 key sits behind 9 on the row, so 19 has to be picked
    // out.
    if ((event.modifiers() & Qt::ShiftModifier) && scanCode >= 10 && scanCode <= 19)
        return scanCode == 19 ? '0' : static_cast<int>('1' + (scanCode - 10));
    // With 0, keyPressEvent skips KeyDown and goes straight to the text of the event.
    return 0;
}

// The text of the selected node of a tree view that is the source of a drag, if it is one.
QTreeView* SourceTree(const QDropEvent& event)
{
    // The source may be a child of the tree, such as its viewport, so the parents are searched
    // too. For a drag from another application source() is null and the loop does not run.
    for (QObject* source = event.source(); source; source = source->parent())
        if (auto* tree = qobject_cast<QTreeView*>(source))
            return tree;
    return nullptr;
}

}

// ---- Find window -----------------------------------------------------------------------------

TfsSynMemoSearch::TfsSynMemoSearch(QWidget* parent)
    : QDialog(parent)
{
    setObjectName("fsSynMemoSearch");
    setWindowTitle(qv::Utf8ToQString("Search"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QString::fromStdString(qv::MapFaceName("Tahoma")), 8));

    Label1 = new QLabel(qv::Utf8ToQString("Text to find"), this);
    Label1->setObjectName("Label1");
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Search = new QPushButton(qv::Utf8ToQString("Search"), this);
    Search->setObjectName("Search");
    Button1 = new QPushButton(qv::Utf8ToQString("Cancel"), this);
    Button1->setObjectName("Button1");
    // An auto-default button that has the focus takes Enter for itself. With this off, Enter is
    // left to keyPressEvent, where it means Search.
    Search->setAutoDefault(false);
    Button1->setAutoDefault(false);
    // The code given to done() is what exec() returns, and the editor's search callback compares
    // it with mrSearch.
    connect(Search, &QPushButton::clicked, this, [this] { done(mrSearch); });
    connect(Button1, &QPushButton::clicked, this, [this] { done(mrCancelSearch); });

    auto* row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(Edit1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Search);
    buttons->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    layout->addLayout(row);
    layout->addLayout(buttons);
    resize(243, 50);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfsSynMemoSearch::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape end the window with the same codes as the two buttons. QDialog's own
    // handling of Escape would return Rejected instead.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        done(mrSearch);
        return;
    case Qt::Key_Escape:
        done(mrCancelSearch);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// ---- Editor control --------------------------------------------------------------------------

TfsSyntaxMemo::TfsSyntaxMemo(QWidget* parent)
    : QWidget(parent)
    , m_editor(qv::QtFontMetrics::Shared())
    , m_scrollBar(new QScrollBar(Qt::Vertical, this))
{
    setObjectName("fsSyntaxMemo");
    m_scrollBar->setObjectName("ScrollBar");
    m_scrollBar->hide();
    m_scrollBar->setSingleStep(1);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        // SyncScrollBar also changes the value. Without this test its update would be sent back to
        // the editor as if the user had scrolled.
        if (!m_syncing)
            m_editor.SetTopLine(value);
    });
    setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    resize(200, 200);

    // The core works out the bar's bounds, which SyncScrollBar then applies, so it must know how
    // wide the current style draws one.
    m_editor.SetScrollBarWidth(style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // Every repaint request also refreshes the bar, which keeps its range and position in step
    // with the editor.
    m_editor.OnInvalidate = [this] {
        SyncScrollBar();
        update();
    };
    m_editor.OnChange = [this] {
        // The outer OnChange is looked up at each call, so it can be set or replaced after
        // construction, and an empty one is skipped.
        if (OnChange)
            OnChange();
    };
    m_editor.OnGetClipboard = ClipboardText;
    m_editor.OnSetClipboard = SetClipboardText;
    m_editor.OnAskSearchText = [this] {
        // A handler set from outside replaces the built-in find window completely.
        if (AskSearchText)
            return AskSearchText();
        TfsSynMemoSearch search(this);
        // exec() blocks until the window is closed. The window lives on the stack, so its text
        // must be taken before this callback returns.
        int result = search.exec();
        return TfsSyntaxMemoEditor::SearchAnswer{qv::QStringToAnsi(search.Edit1->text()), result == TfsSynMemoSearch::mrSearch};
    };
    // Qt holds back the resize event of a widget not yet shown, so the core is told its first size
    // directly.
    m_editor.SetClientSize(width(), height());
    // A parent given to the constructor produces no ParentChange event that this class could see,
    // so the attachment is done by hand.
    if (parent)
        Attached();
}

TfsSyntaxMemo::~TfsSyntaxMemo()
{
    // Both callbacks capture this, and m_editor is destroyed only after this body. Clearing them
    // keeps a late notification from reaching a widget that is already partly gone.
    m_editor.OnInvalidate = nullptr;
    m_editor.OnChange = nullptr;
}

// Runs at construction with a parent and again at each move to a new parent, so gutter, footer and
// colour settings made before a move are overwritten.
void TfsSyntaxMemo::Attached()
{
    m_editor.SetShowGutter(true);
    m_editor.SetShowFooter(true);
    m_editor.SetColor(qv::clWindow);
    setFocusPolicy(Qt::StrongFocus);
    SyncScrollBar();
}

void TfsSyntaxMemo::SyncScrollBar()
{
    TfsSyntaxMemoEditor::ScrollBarInfo info = m_editor.ScrollBar();
    m_syncing = true;
    // Qt's maximum is the last top position, not the content size: Max 100 and Page 20 give 0 to
    // 80, and content shorter than a page gives 0 to 0. The range must be set before the value,
    // because Qt clamps the value to it.
    m_scrollBar->setRange(0, std::max(0, info.Max - info.Page));
    m_scrollBar->setPageStep(info.Page);
    m_scrollBar->setValue(info.Position);
    m_scrollBar->setGeometry(qv::ToQRect(info.Bounds));
    m_scrollBar->setVisible(info.Visible);
    m_syncing = false;
}

bool TfsSyntaxMemo::event(QEvent* event)
{
    // The editor takes every key, Tab included, before focus navigation sees it.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    // Losing the parent sends the same event; parentWidget() is then null and the settings stay as
    // they are. The base class still gets the event in both cases.
    if (event->type() == QEvent::ParentChange && parentWidget())
        Attached();
    return QWidget::event(event);
}

void TfsSyntaxMemo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qv::QtCanvas canvas(painter);
    m_editor.Paint(canvas, hasFocus());
}

void TfsSyntaxMemo::resizeEvent(QResizeEvent*)
{
    m_editor.SetClientSize(width(), height());
}

void TfsSyntaxMemo::keyPressEvent(QKeyEvent* event)
{
    Guarded([&] {
        TMemoShift shift = ShiftOf(event->modifiers());
        int key = VirtualKey(*event);
        // Commands come first: a key that KeyDown uses up must not be typed as a character too.
        if (key && m_editor.KeyDown(key, shift))
            return;
        // Ctrl combinations can carry control characters in their text, which must not end up in
        // the script.
        if (shift & (ssCtrl | ssAlt))
            return;
        // The text is sent byte by byte. The unsigned cast keeps bytes above 127 from turning
        // negative, and keys without text send nothing.
        for (char c : qv::QStringToAnsi(event->text()))
            m_editor.KeyPress(static_cast<unsigned char>(c));
    });
}

void TfsSyntaxMemo::mousePressEvent(QMouseEvent* event)
{
    // Focus is taken before the button test, so a right click focuses the editor as well.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    Guarded([&] { m_editor.MouseDown(event->position().toPoint().x(), event->position().toPoint().y()); });
}

void TfsSyntaxMemo::mouseMoveEvent(QMouseEvent* event)
{
    Guarded([&] {
        QPoint p = event->position().toPoint();
        // A move event has no button of its own, so the held state is read from buttons().
        m_editor.MouseMove(p.x(), p.y(), event->buttons() & Qt::LeftButton);
    });
}

void TfsSyntaxMemo::mouseReleaseEvent(QMouseEvent*)
{
    m_editor.MouseUp();
}

void TfsSyntaxMemo::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt sends this event in place of the second press. The first press has already given the
    // position to MouseDown, so no coordinates are passed.
    if (event->button() == Qt::LeftButton)
        Guarded([&] { m_editor.DoubleClick(); });
}

void TfsSyntaxMemo::wheelEvent(QWheelEvent* event)
{
    // One wheel notch is 120 units. Turning the wheel away from the user is positive, so 240
    // becomes Scroll(-2), towards the top.
    int notches = event->angleDelta().y() / 120;
    if (notches)
        m_editor.Scroll(-notches);
    event->accept();
}

void TfsSyntaxMemo::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu set from outside replaces the built-in one. popup() returns at once, so that menu's
    // own actions have to do the work.
    if (m_popupMenu) {
        m_popupMenu->popup(event->globalPos());
        return;
    }
    QMenu menu(this);
    menu.setObjectName("PopupMenu");
    QAction* cut = menu.addAction(qv::Utf8ToQString("Cut"));
    QAction* copy = menu.addAction(qv::Utf8ToQString("Copy"));
    QAction* paste = menu.addAction(qv::Utf8ToQString("Paste"));
    // exec() returns null when the menu is dismissed; that matches none of the three actions and
    // nothing happens.
    QAction* chosen = menu.exec(event->globalPos());
    Guarded([&] {
        if (chosen == cut)
            m_editor.CutToClipboard();
        else if (chosen == copy)
            m_editor.CopyToClipboard();
        else if (chosen == paste)
            m_editor.PasteFromClipboard();
    });
}

void TfsSyntaxMemo::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that start in a tree view of this application are taken; ignoring the others
    // leaves them to the parent widget.
    if (SourceTree(*event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TfsSyntaxMemo::dragMoveEvent(QDragMoveEvent* event)
{
    // Qt asks again while the drag moves, so the answer must be the same as on entry.
    if (SourceTree(*event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TfsSyntaxMemo::dropEvent(QDropEvent* event)
{
    QTreeView* tree = SourceTree(*event);
    if (!tree) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Guarded([&] {
        // The display text of the tree's current node is inserted, not the data carried by the
        // drag. Without a current node the text is empty.
        std::string text = qv::QStringToAnsi(tree->currentIndex().data().toString());
        QPoint p = event->position().toPoint();
        m_editor.DropText(p.x(), p.y(), text);
    });
}

// paintEvent passes hasFocus() to the core, so a change of focus needs a repaint. This override
// also replaces the base class handler that would have asked for one.
void TfsSyntaxMemo::focusInEvent(QFocusEvent*) { update(); }

void TfsSyntaxMemo::focusOutEvent(QFocusEvent*) { update(); }

}
