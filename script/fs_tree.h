// The symbol tree: a panel showing, as a tree, the classes, library routines, enumerations and
// variables a script can use, built from an XML description of the script's symbols.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class QIcon;

namespace fs {

class TfsScript;
class TfsSyntaxMemo;
class TfsXMLItem;
class TfsXMLDocument;

// Appends the description of `script`'s symbols to `root`: the sections Functions, Classes,
// Types, Variables and Constants (found or created in this order). With `routinesOnly` only
// library routines are described.
void DumpScriptContents(TfsScript& script, TfsXMLItem& root, bool routinesOnly);

// The panel. Owns its tree view, icons and description document; does not own Script or
// SyntaxMemo.
class TfsTree : public QWidget {
public:
    // Builds the tree of the global unit (creating the global unit when it does not exist yet).
    explicit TfsTree(QWidget* parent = nullptr);
    ~TfsTree() override;

    TfsScript* Script() const { return m_script; }
    // Stores the script and rebuilds the tree. Script is cleared when the script is destroyed.
    void SetScript(TfsScript* script);
    TfsSyntaxMemo* SyntaxMemo() const { return m_memo; }
    // The editor that receives a leaf's text on double click; cleared when it is destroyed.
    void SetSyntaxMemo(TfsSyntaxMemo* memo);

    bool ShowClasses = true;
    bool ShowFunctions = true;
    bool ShowTypes = true;
    bool ShowVariables = true;
    bool Expanded = true;
    int ExpandLevel = 2;
    // Runs after a double click on the tree view.
    std::function<void()> OnDblClick;

    // Rebuilds the description and the tree.
    void UpdateItems();
    // A component is going away: clears Script or SyntaxMemo when it is the one.
    void RemoveNotice(const void* component);

    QTreeWidget* TreeView() const { return m_tree; }
    const TfsXMLDocument& Description() const { return *m_description; }
    // Inserts the selected leaf's text into SyntaxMemo (the double-click action).
    void InsertSelected();

private:
    void AddSection(const TfsXMLItem& section);
    void AddNodes(QTreeWidgetItem* parent, const TfsXMLItem& element, int kind);

    class ScriptWatch;

    QTreeWidget* m_tree;
    std::unique_ptr<TfsXMLDocument> m_description;
    TfsScript* m_script = nullptr;
    // Clears Script when the script is destroyed.
    std::unique_ptr<ScriptWatch> m_scriptWatch;
    TfsSyntaxMemo* m_memo = nullptr;
    QMetaObject::Connection m_memoWatch;
    bool m_busy = false;
};

}
