// The parameters window: the model's variables with their values.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QPushButton;
class QTableWidget;
namespace fs {
class TfsScript;
}

// A modal tool window centred on the screen; the program keeps one instance from start-up on.
// Its rows are the model variables the run control lists after each compile and Start.
class TformParameters : public QDialog {
    Q_OBJECT
public:
    explicit TformParameters(QWidget* parent = nullptr);
    ~TformParameters() override;

    // The single instance the program created (the most recent one alive), or nullptr.
    static TformParameters* Instance();

    // Rows: key = variable name (8-bit), value = text shown and edited.
    void ClearRows();
    void AddRow(const std::string& key);
    int RowCount() const;
    std::string RowKey(int row) const;
    QString RowValue(int row) const;
    // Puts a value into the row as the user's edit does: the row counts as edited.
    void SetRowValue(int row, const QString& value);

    // Sets every row with a key to its variable's value as text, "-" when it cannot be read or
    // converted (Null included); no row counts as edited any more.
    void ReadValues(fs::TfsScript& script);
    // Writes the text of every edited row as a string value into its variable; a row whose
    // write fails is skipped and leaves its variable unchanged. The rows not edited are left
    // alone: a running model has taken their variables on since the values were read.
    void WriteValues(fs::TfsScript& script);
    // "Editace parametrů": reads the values and shows the window modally.
    void Execute();

    // The script the window reads and writes: the main window's script object unless replaced.
    std::function<fs::TfsScript*()> ScriptSource;
    // Shows the window modal to the input elsewhere and returns at once, so that a running
    // model runs on while it is open; tests replace it.
    std::function<int(QDialog&)> ShowModal;

    QTableWidget* paramListEditor;
    QPushButton* btnClose;
    QPushButton* btnEdit;

private:
    void btnEditClick();
    void MarkEdited(int row);
    // Whether the row's value was edited since the values were last read.
    bool RowEdited(int row) const;

    // Per row: its value was edited since the values were read.
    std::vector<bool> m_edited;
};
