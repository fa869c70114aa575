// The editor's context menu: rebuilt at every popup from the actions of an action list, chosen
// by what lies at the caret, with the spelling suggestions of a misspelt word first.
#pragma once

#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMetaObject;
class TCustomZozaRizaEdit;
class TRVAPopupMenuHelper;

// What the builder needs of a menu, so that other menu classes can use it.
class IRVAPopupMenu {
public:
    virtual ~IRVAPopupMenu() = default;
    virtual TCustomZozaRizaEdit* GetEditor() = 0;
    // The object whose child actions make the menu; nullptr for none.
    virtual QObject* GetActionList() = 0;
    virtual void SetActionList(QObject* list) = 0;
    virtual int GetMaxSuggestionsCount() = 0;
    virtual void SetMaxSuggestionsCount(int value) = 0;
    virtual void ClearItems() = 0;
    // An item bound to the action; a non-empty caption replaces the action's on that item.
    virtual void AddActionItem(QAction* action, const QString& caption) = 0;
    // A separator unless the menu is empty or already ends with one.
    virtual void AddSeparator() = 0;
    virtual void DeleteTrailingSeparator() = 0;
    virtual QString GetItemCaption(QAction* item) = 0;
    virtual QAction* AddClickItem(const QString& caption, int charset, bool isDefault, bool enabled,
        std::function<void(QAction*)> onClick) = 0;
    virtual bool HasGetSuggestions() = 0;
    virtual void GetSuggestions(TCustomZozaRizaEdit& edit, const std::string& word, int styleNo,
        std::vector<std::string>& list) = 0;
    virtual void ReplaceWord(TCustomZozaRizaEdit& edit, const std::string& word, int styleNo,
        const std::string& correction) = 0;
    virtual bool HasIgnoreAll() = 0;
    virtual void IgnoreAll(TCustomZozaRizaEdit& edit, const std::string& word, int styleNo) = 0;
    virtual bool HasAddWord() = 0;
    virtual void AddWord(TCustomZozaRizaEdit& edit, const std::string& word, int styleNo) = 0;
};

// Builds the menu through IRVAPopupMenu.
class TRVAPopupMenuHelper {
public:
    explicit TRVAPopupMenuHelper(IRVAPopupMenu& menu);
    // Rebuilds the items (see the menu class).
    void BuildContextMenu();
    void SuggestionClick(QAction* item);
    void IgnoreAllClick(QAction* item);
    void AddWordClick(QAction* item);

private:
    // The last action of exactly that class in the list; nullptr when none.
    QAction* FindAction(const QMetaObject& actionClass);
    void AddAction(const QMetaObject& actionClass);

    IRVAPopupMenu& m_menu;
    int m_styleNo = -1;
};

// Unassigned: a hook that finds the editor of a menu opened on another control.
extern std::function<TCustomZozaRizaEdit*(QWidget* popupComponent)> GetEditorFromPopupComponent;

// The context menu. Holds no items of its own: every popup rebuilds them from ActionList: the
// live-spelling part (suggestions in bold, Ignore All, Add to Dictionary) when the caret is in
// a misspelt word, Cut, Copy, Paste, Font, Paragraph, Bullets and Numbering, Object Properties
// at a picture, line or control, the table commands in a table, Hyperlink. Only actions of
// exactly these classes count; separators never double.
class TRVAPopupMenu : public QMenu, public IRVAPopupMenu {
    Q_OBJECT
public:
    explicit TRVAPopupMenu(QWidget* parent = nullptr);
    ~TRVAPopupMenu() override;

    // The control that was right-clicked; none: the menu's parent widget.
    QPointer<QWidget> PopupComponent;
    int MaxSuggestionsCount = 0;
    std::function<void(TRVAPopupMenu&, TCustomZozaRizaEdit&, const std::string& word, int styleNo,
        std::vector<std::string>& suggestions)>
        OnLiveSpellGetSuggestions;
    std::function<void(TRVAPopupMenu&, TCustomZozaRizaEdit&, const std::string& word, int styleNo)>
        OnLiveSpellIgnoreAll;
    std::function<void(TRVAPopupMenu&, TCustomZozaRizaEdit&, const std::string& word, int styleNo)> OnLiveSpellAdd;
    std::function<void(TRVAPopupMenu&, TCustomZozaRizaEdit&, const std::string& word, const std::string& correction,
        int styleNo)>
        OnLiveSpellWordReplace;

    // Pops up at the global point; the items are rebuilt whenever the menu is about to show.
    void Popup(const QPoint& globalPos);
    void BuildContextMenu();

    TCustomZozaRizaEdit* GetEditor() override;
    QObject* GetActionList() override { return m_actionList; }
    void SetActionList(QObject* list) override { m_actionList = list; }
    int GetMaxSuggestionsCount() override { return MaxSuggestionsCount; }
    void SetMaxSuggestionsCount(int value) override { MaxSuggestionsCount = value; }
    void ClearItems() override;
    void AddActionItem(QAction* action, const QString& caption) override;
    void AddSeparator() override;
    void DeleteTrailingSeparator() override;
    QString GetItemCaption(QAction* item) override;
    QAction* AddClickItem(const QString& caption, int charset, bool isDefault, bool enabled,
        std::function<void(QAction*)> onClick) override;
    bool HasGetSuggestions() override { return bool(OnLiveSpellGetSuggestions); }
    void GetSuggestions(TCustomZozaRizaEdit& edit, const std::string& word, int styleNo,
        std::vector<std::string>& list) override;
    void ReplaceWord(TCustomZozaRizaEdit& edit, const std::string& word, int styleNo,
        const std::string& correction) override;
    bool HasIgnoreAll() override { return bool(OnLiveSpellIgnoreAll); }
    void IgnoreAll(TCustomZozaRizaEdit& edit, const std::string& word, int styleNo) override;
    bool HasAddWord() override { return bool(OnLiveSpellAdd); }
    void AddWord(TCustomZozaRizaEdit& edit, const std::string& word, int styleNo) override;

private:
    QPointer<QObject> m_actionList;
    std::unique_ptr<TRVAPopupMenuHelper> m_helper;
};
