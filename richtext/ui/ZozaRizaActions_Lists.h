// The list actions: the bullets and numbering switches, which put the selected paragraphs into
// a list of their own levels or take them out of it, and the gallery action, which applies the
// list the user picks in the Bullets and Numbering gallery.
#pragma once

#include "richtext/ui/ZozaRizaActions.h"

#include <QPointer>

#include <memory>

class TRVListLevelCollection;
struct TRVListGalleryChoice;

// A switch that is checked while the selected paragraphs form one list of its levels; executing
// it removes that list or applies a list of its levels. Owns its levels.
class TrvActionCustomParaListSwitcher : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionCustomParaListSwitcher(QObject* owner);
    ~TrvActionCustomParaListSwitcher() override;

    // The levels the switch applies and recognises.
    TRVListLevelCollection& ListLevels() const { return *m_listLevels; }
    // Copies the levels; assigning the action's own levels does nothing.
    void SetListLevels(const TRVListLevelCollection& levels);
    // Whether the levels differ from the class's default levels (only then are they stored with
    // the form).
    bool HasCustomLevels() const;
    // Replaces `levels` by the default levels of the concrete class.
    virtual void FillDefaultLevels(TRVListLevelCollection& levels) const = 0;

    // Disabled while actions are off or this one is; otherwise enabled, and checked when every
    // paragraph of the selection (the caret's paragraph without one) in the editor holding the
    // caret starts with a marker of one and the same list style whose levels equal ListLevels.
    // A failure while reading the selection disables the action.
    void UpdateTarget(QWidget* target) override;

protected:
    // The index of the list style of the editor's style sheet to apply, added to the style sheet
    // when needed.
    virtual int ListStyleToApply(TCustomZozaRizaEdit& editor) = 0;
    // Checked: removes the lists of the selected paragraphs. Otherwise applies ListStyleToApply
    // at the paragraphs' current levels without a start value, as one undoable step.
    void ExecuteTarget(QWidget* target) override;

    // The list style the control panel's OnStyleNeeded supplies for these levels; -1 for none.
    int StyleNeeded(TRVStyle& rvStyle);
    // Appends a list style of these levels named "2", not standard, showing one level in
    // previews, raises OnAddStyle for it and returns its index.
    int AddListStyle(TRVStyle& rvStyle);

private:
    std::unique_ptr<TRVListLevelCollection> m_listLevels;
};

// "&Bullets": nine bullet levels, 24 + 48 x i pixels in, the marker 48 x i in, 12 points, the
// characters Symbol 0xB7, Courier New "o" and Wingdings 0xA7 in turn.
class TrvActionParaBullets : public TrvActionCustomParaListSwitcher {
    Q_OBJECT
public:
    explicit TrvActionParaBullets(QObject* owner);
    void FillDefaultLevels(TRVListLevelCollection& levels) const override;

protected:
    // OnStyleNeeded's list style, else the first one of the style sheet with equal levels, used
    // or not, else a new one.
    int ListStyleToApply(TCustomZozaRizaEdit& editor) override;
};

// "&Numbering": nine decimal levels indented as the bullets, 10 points, each showing only its
// own counter followed by a full stop. Continues a neighbouring list of its levels.
class TrvActionParaNumbering : public TrvActionCustomParaListSwitcher {
    Q_OBJECT
public:
    explicit TrvActionParaNumbering(QObject* owner);
    void FillDefaultLevels(TRVListLevelCollection& levels) const override;

protected:
    // The list style of the first paragraph, from the one before the selection to the one after
    // it, that starts with a marker of a list style with equal levels (the selection joins that
    // list); else the first list style with equal levels that nothing in the document uses;
    // else OnStyleNeeded's; else a new one.
    int ListStyleToApply(TCustomZozaRizaEdit& editor) override;
};

// "&Bullets and Numbering...": opens the gallery and applies the choice; after a choice it
// passes the chosen levels to the switches so that they apply that list next.
class TrvActionParaList : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionParaList(QObject* owner);

    // The switches that receive the levels of a choice; none by default, forgotten when they
    // are destroyed.
    TrvActionParaBullets* BulletsAction() const { return m_bulletsAction; }
    void SetBulletsAction(TrvActionParaBullets* action) { m_bulletsAction = action; }
    TrvActionParaNumbering* NumberingAction() const { return m_numberingAction; }
    void SetNumberingAction(TrvActionParaNumbering* action) { m_numberingAction = action; }
    // With it (the default) every switch of the kind owned by this action's owner receives the
    // levels too.
    bool SyncOwnerSwitches = true;

    // Copy the levels of list style listNo of rvStyle into the bullets (numbering) switches;
    // nothing for an index outside the list styles.
    void UpdateBulletsSwitches(const TRVStyle& rvStyle, int listNo);
    void UpdateNumberingSwitches(const TRVStyle& rvStyle, int listNo);

    // Applies a gallery choice to the selected paragraphs of the editor as one undoable step:
    // none removes the lists; a numbered list style uses the slot's document list, else an
    // unused equal list style, else OnStyleNeeded's, else a copy added (OnAddStyle), with the
    // choice's start value; a bulleted one uses the slot's document list, else OnStyleNeeded's,
    // else an equal list style or a copy added. The switches are synchronised afterwards.
    void ApplyChoice(TCustomZozaRizaEdit& editor, const TRVListGalleryChoice& choice);

protected:
    // Shows the gallery for the editor; anything but OK changes nothing.
    void ExecuteTarget(QWidget* target) override;

private:
    template <class Switch>
    void UpdateSwitches(Switch* linked, const TRVStyle& rvStyle, int listNo);

    QPointer<TrvActionParaBullets> m_bulletsAction;
    QPointer<TrvActionParaNumbering> m_numberingAction;
};
