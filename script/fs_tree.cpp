// The symbol tree and the description of a script's symbols.
#include "script/fs_tree.h"

#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_synmemo.h"
#include "script/fs_xml.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace fs {

namespace {

// Describes the symbols of scripts as a tree of XML items and shows that description in a Qt tree
// widget. UpdateItems drives the work: it empties the description, dumps the global script and
// then the chosen one into the same sections, and builds the nodes from the result. The nodes are
// copies, so a change in a script shows only after another UpdateItems. The panel does not own the
// script or the memo it points to; it watches both and drops its pointer when either is destroyed.
// A double click puts the caption of a leaf into the memo.
std::string Quoted(std::string_view name, std::string_view value)
{
    return std::string(name) + "=\"" + std::string(value) + "\"";
}

// Replaces the whole attribute text of the item. Anything collected there before has to be read
// into the argument first, as the types pass of DumpScriptContents does.
void SetText(TfsXMLItem& item, std::string_view text)
{
    item.Text = Quoted("text", text);
}

TfsXMLItem& AddItem(TfsXMLItem& parent, std::string_view text)
{
    TfsXMLItem* item = parent.Add();
    item->Name = "item";
    SetText(*item, text);
    return *item;
}

// Keeps the blank itself, so a new leading word can be put straight in front: "function Cells(i)"
// gives " Cells(i)". Text without a blank gives an empty string.
std::string FromFirstBlank(const std::string& text)
{
    std::size_t blank = text.find(' ');
    return blank == std::string::npos ? std::string() : text.substr(blank);
}

// Adds one node for the class and one child for each member. The kind is found by trying property,
// then method; whatever is neither is listed as an event.
void DescribeClass(TfsClassVariable& cls, TfsXMLItem& classes)
{
    TfsXMLItem& node = AddItem(classes, cls.SymbolName + " = class(" + cls.AncestorName + ")");
    for (int i = 0; i < cls.MemberCount(); ++i) {
        TfsCustomVariable* member = cls.Member(i);
        if (dynamic_cast<TfsPropertyHelper*>(member))
            AddItem(node, "property " + member->SymbolName + ": " + member->DisplayTypeName());
        else if (auto* method = dynamic_cast<TfsMethodHelper*>(member))
            AddItem(node, method->Indexed ? "index property" + FromFirstBlank(method->DeclarationText) : method->DeclarationText);
        else
            AddItem(node, "event " + member->SymbolName);
    }
}

} // namespace

// Sorts each symbol into a section by its dynamic type. It can run several times on one root, each
// run adding to what is there. The section references are taken without a null check, so FindItem
// has to yield an item even on an emptied root.
void DumpScriptContents(TfsScript& script, TfsXMLItem& root, bool routinesOnly)
{
    TfsXMLItem& functions = *root.FindItem("Functions");
    TfsXMLItem& classes = *root.FindItem("Classes");
    TfsXMLItem& types = *root.FindItem("Types");
    TfsXMLItem& variables = *root.FindItem("Variables");
    TfsXMLItem& constants = *root.FindItem("Constants");

    for (int i = 0; i < script.GetItemCount(); ++i) {
        TfsCustomVariable* symbol = script.GetItem(i);
        if (!symbol)
            continue;
        if (auto* method = dynamic_cast<TfsMethodHelper*>(symbol)) {
            TfsXMLItem& category = *functions.FindItem(method->CategoryText);
            SetText(category, method->CategoryText);
            TfsXMLItem* item = category.Add();
            item->Name = "item";
            item->Text = Quoted("text", method->DeclarationText) + " " + Quoted("description", method->DescriptionText);
            continue;
        }
        // Methods are finished by now, so a routines-only run leaves classes, types, variables and
        // constants out.
        if (routinesOnly)
            continue;
        if (auto* cls = dynamic_cast<TfsClassVariable*>(symbol)) {
            DescribeClass(*cls, classes);
        } else if (dynamic_cast<TfsVariable*>(symbol)) {
            if (symbol->DeclaredType == fvtEnum) {
                TfsXMLItem& type = *types.FindItem(symbol->DeclaredTypeName);
                // Collects the value names of an enumeration in the text of its type: alLeft and
                // then alRight give "alLeft,alRight". A symbol named like the type itself is the
                // type and not a value, so it is left out, but its entry is still created.
                if (!qv::SameText(symbol->SymbolName, symbol->DeclaredTypeName))
                    type.Text = type.Text.empty() ? symbol->SymbolName : type.Text + "," + symbol->SymbolName;
            } else {
                std::string text = symbol->SymbolName + ": " + symbol->DisplayTypeName();
                if (symbol->ReadOnly)
                    AddItem(constants, text + " = " + qv::VarToStr(symbol->ReadValue()));
                else
                    AddItem(variables, text);
            }
        }
    }

    int typesIndex = root.Find("types");
    if (typesIndex < 0)
        return;
    TfsXMLItem& typeSection = *root.Items(typesIndex);
    for (int i = 0; i < typeSection.Count(); ++i) {
        TfsXMLItem& type = *typeSection.Items(i);
        // Entries already named "item" were finished by an earlier run on the same root.
        // Formatting them again would wrap their text a second time.
        if (type.Name == "item")
            continue;
        // The type name is used for the caption before it is overwritten. A type TAlign with the
        // text "alLeft,alRight" becomes "TAlign: (alLeft,alRight)".
        SetText(type, type.Name + ": (" + type.Text + ")");
        type.Name = "item";
    }
}

// ---- The panel ----------------------------------------------------------------------------

namespace {

// These values index the array from Images, so their order must match its colours.
enum Image { ImgLeaf = 0, ImgClassLeaf = 1, ImgClosed = 2, ImgOpen = 3, ImgSpare = 4 };
enum SectionKind { KindOther, KindFunctions, KindTypes, KindClasses };
constexpr int MaxNodeText = 255;

// The five 16 by 16 images: routine, class, closed folder, open folder and a spare one.
const std::array<QIcon, 5>& Images()
{
    // Built on first use rather than at program start, because Qt allows a QPixmap only once the
    // application object exists.
    static const std::array<QIcon, 5> images = [] {
        std::array<QIcon, 5> result;
        const QColor colours[5] = {QColor(0, 0, 160), QColor(128, 0, 128), QColor(200, 160, 0), QColor(230, 200, 60), QColor(128, 128, 128)};
        for (int i = 0; i < 5; ++i) {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setPen(Qt::black);
            p.setBrush(colours[i]);
            if (i == ImgClosed || i == ImgOpen)
                p.drawRect(1, i == ImgOpen ? 5 : 3, 13, i == ImgOpen ? 8 : 10);
            else
                p.drawEllipse(3, 3, 9, 9);
            result[static_cast<std::size_t>(i)] = QIcon(pixmap);
        }
        return result;
    }();
    return images;
}

// Unlike FromFirstBlank this drops the blank as well, so "function Sin(x)" shows as "Sin(x)". A
// declaration of a single word gives an empty caption.
std::string AfterFirstBlank(const std::string& text)
{
    std::size_t blank = text.find(' ');
    return blank == std::string::npos ? std::string() : text.substr(blank + 1);
}

// The comparison is exact and case counts. A category that is not in the table is shown under its
// own text.
std::string CategoryCaption(const std::string& text)
{
    static const std::pair<const char*, const char*> captions[] = {
        {"ctConv", "Conversion"}, {"ctFormat", "Formatting"}, {"ctDate", "Date/Time"},
        {"ctString", "String routines"}, {"ctMath", "Mathematical"}, {"ctOther", "Other"},
    };
    for (const auto& [category, caption] : captions)
        if (text == category)
            return caption;
    return text;
}

} // namespace

// Passes the end of a script on to the tree. The tree owns this object and must take it off the
// script's watcher list before it goes.
class TfsTree::ScriptWatch final : public TfsScriptWatcher {
public:
    explicit ScriptWatch(TfsTree& tree)
        : m_tree(tree)
    {
    }
    void ScriptDestroyed(TfsScript& script) override { m_tree.RemoveNotice(&script); }

private:
    TfsTree& m_tree;
};

TfsTree::TfsTree(QWidget* parent)
    : QWidget(parent)
    , m_tree(new QTreeWidget(this))
    , m_description(std::make_unique<TfsXMLDocument>())
    , m_scriptWatch(std::make_unique<ScriptWatch>(*this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_tree->setObjectName("TreeView");
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setDragEnabled(true);
    m_tree->setDragDropMode(QAbstractItemView::DragOnly);
    m_tree->setIconSize(QSize(16, 16));
    // These handlers also run when UpdateItems expands nodes itself, so folder icons follow the
    // state without further code there.
    QObject::connect(m_tree, &QTreeWidget::itemCollapsed, m_tree, [](QTreeWidgetItem* item) { item->setIcon(0, Images()[ImgClosed]); });
    QObject::connect(m_tree, &QTreeWidget::itemExpanded, m_tree, [](QTreeWidgetItem* item) { item->setIcon(0, Images()[ImgOpen]); });
    QObject::connect(m_tree, &QTreeWidget::itemDoubleClicked, m_tree, [this](QTreeWidgetItem*, int) {
        try {
            // The insertion runs before the callback, so OnDblClick sees the memo already changed.
            // The callback also runs when the node was a branch and nothing was inserted.
            InsertSelected();
            if (OnDblClick)
                OnDblClick();
        } catch (const std::exception&) {
            // No exception leaves the view's event handler; the memo stays as it was.
        }
    });
    UpdateItems();
    resize(200, 250);
}

TfsTree::~TfsTree()
{
    m_busy = true;
    QObject::disconnect(m_memoWatch);
    // The script may outlive the panel, and without this step it would keep a pointer to the
    // destroyed watcher.
    if (m_script)
        m_script->RemoveWatcher(m_scriptWatch.get());
}

// The watcher leaves the old script before the pointer changes, so it is registered with one
// script at most. Null is allowed and leaves just the global script in the tree.
void TfsTree::SetScript(TfsScript* script)
{
    if (m_script)
        m_script->RemoveWatcher(m_scriptWatch.get());
    m_script = script;
    if (m_script)
        m_script->AddWatcher(m_scriptWatch.get());
    UpdateItems();
}

void TfsTree::SetSyntaxMemo(TfsSyntaxMemo* memo)
{
    // Dropping the old connection first means that a memo no longer used cannot trigger a notice
    // later.
    QObject::disconnect(m_memoWatch);
    m_memo = memo;
    // The pointer is captured because the destroyed signal comes from the QObject base, when the
    // memo's own part is already gone. RemoveNotice needs just its address.
    if (memo)
        m_memoWatch = QObject::connect(memo, &QObject::destroyed, this, [this, memo] { RemoveNotice(memo); });
}

// Compares addresses and forgets whichever of the two matches. The nodes on display are left as
// they are until the next UpdateItems.
void TfsTree::RemoveNotice(const void* component)
{
    if (m_script && component == m_script) {
        m_script->RemoveWatcher(m_scriptWatch.get());
        m_script = nullptr;
    }
    if (component == m_memo) {
        QObject::disconnect(m_memoWatch);
        m_memo = nullptr;
    }
}

void TfsTree::UpdateItems()
{
    m_busy = true;
    TfsXMLItem& root = *m_description->Root();
    root.Clear();
    if (TfsScript* global = GlobalScript())
        DumpScriptContents(*global, root, false);
    if (m_script)
        DumpScriptContents(*m_script, root, false);

    // Repainting is held back while nodes are cleared, added and expanded, and must be switched on
    // again at the end or the view stays frozen.
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    const std::pair<const char*, bool> sections[] = {
        {"Classes", ShowClasses}, {"Functions", ShowFunctions}, {"Types", ShowTypes}, {"Variables", ShowVariables}};
    for (const auto& [name, shown] : sections) {
        int index = root.Find(name);
        if (shown && index >= 0)
            AddSection(*root.Items(index));
    }
    // Opens nodes down to ExpandLevel using a stack of its own instead of recursion. Level 2 opens
    // the sections; level 3 also opens the classes and function categories inside them.
    if (Expanded && ExpandLevel >= 2) {
        std::vector<std::pair<QTreeWidgetItem*, int>> stack;
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
            stack.emplace_back(m_tree->topLevelItem(i), 0);
        while (!stack.empty()) {
            // The pair is copied rather than bound by reference, since pop_back destroys the stack
            // entry right after.
            auto [item, level] = stack.back();
            stack.pop_back();
            if (level < ExpandLevel - 1 && item->childCount() > 0) {
                item->setExpanded(true);
                for (int i = 0; i < item->childCount(); ++i)
                    stack.emplace_back(item->child(i), level + 1);
            }
        }
    }
    if (m_tree->topLevelItemCount() > 0)
        m_tree->scrollToItem(m_tree->topLevelItem(0), QAbstractItemView::PositionAtTop);
    m_tree->setUpdatesEnabled(true);
    m_busy = false;
}

void TfsTree::AddSection(const TfsXMLItem& section)
{
    auto* node = new QTreeWidgetItem(m_tree);
    node->setText(0, qv::AnsiToQString(section.Name));
    node->setIcon(0, Images()[section.Count() > 0 ? ImgClosed : ImgLeaf]);
    // The kind is worked out once from the section name and handed down, because deeper elements
    // do not tell which section they belong to.
    int kind = section.Name == "Functions" ? KindFunctions : section.Name == "Types" ? KindTypes : section.Name == "Classes" ? KindClasses : KindOther;
    for (int i = 0; i < section.Count(); ++i)
        AddNodes(node, *section.Items(i), kind);
}

// Adds a node for the element and then, by recursion, for its children. Under functions a node
// with children is a category and gets a caption such as "Mathematical" for ctMath, while a leaf
// is a routine and loses its leading keyword. Texts of routines and types are cut at MaxNodeText.
void TfsTree::AddNodes(QTreeWidgetItem* parent, const TfsXMLItem& element, int kind)
{
    std::string text = element.Prop("text");
    bool hasChildren = element.Count() > 0;
    if (kind == KindFunctions)
        text = hasChildren ? CategoryCaption(text) : AfterFirstBlank(text).substr(0, MaxNodeText);
    else if (kind == KindTypes)
        text = text.substr(0, MaxNodeText);
    auto* node = new QTreeWidgetItem(parent);
    node->setText(0, qv::AnsiToQString(text));
    node->setIcon(0, Images()[hasChildren ? ImgClosed : kind == KindClasses ? ImgClassLeaf : ImgLeaf]);
    // The description is kept as item data on leaves, so it stays out of the visible caption.
    if (!hasChildren)
        node->setData(0, Qt::UserRole, QString::fromStdString(element.Prop("description")));
    // Nesting is bounded by the description's own shape: sections, classes or categories, members.
    for (int i = 0; i < element.Count(); ++i)
        AddNodes(node, *element.Items(i), kind);
}

// Inserts the caption exactly as shown, so a routine arrives without its keyword and a shortened
// text stays shortened. Without a memo or a current node, or on a node with children, nothing
// happens.
void TfsTree::InsertSelected()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!m_memo || !item || item->childCount() > 0)
        return;
    m_memo->Editor().InsertText(qv::QStringToAnsi(item->text(0)));
    m_memo->update();
}

}
