// The parameters window: the model's variables with their values.
#include "app/unitParameters.h"

#include "app/FormPlacement.h"
#include "app/ModelCodePage.h"
#include "app/unitModel.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/QtConvert.h"
#include "script/fs_iinterpreter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace {

// Shows the model's variables in a two-column table and writes changed values back to the script.
// The main window fills the rows by name with ClearRows and AddRow; Execute then reads the values
// from the script and shows the dialog, and the edit button writes back. A flag per row, kept in
// step with the table, records which values were edited, so untouched variables are not written.
// This pointer is how other units reach the window, and it stays null until one is constructed.
TformParameters* g_instance = nullptr;

// The values are written into the model as 8-bit text: their edits take only the characters
// that text can hold. A value committed from its editor counts as the user's edit, even when
// it is the text the row showed.
class ParameterValueDelegate : public QStyledItemDelegate {
public:
    ParameterValueDelegate(QObject* parent, std::function<void(int row)> edited)
        : QStyledItemDelegate(parent)
        , m_edited(std::move(edited))
    {
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Marks the row before the text is stored and without comparing old and new text, so
        // confirming an unchanged value still gets it written.
        m_edited(index.row());
        QStyledItemDelegate::setModelData(editor, model, index);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // An editor that is not a line edit is returned without the character restriction.
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            KeepToModelCodePage(*edit, ReportRefusedToModel);
        return editor;
    }

private:
    std::function<void(int row)> m_edited;
};

}

TformParameters::TformParameters(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName("formParameters");
    setWindowTitle(QString::fromUtf8(" Parametry modelu"));
    setModal(true);
    SetFormFont(*this, "MS Sans Serif");
    resize(307, 331);
    CenterOnScreen(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    paramListEditor = new QTableWidget(0, 2, this);
    paramListEditor->setObjectName("paramListEditor");
    paramListEditor->setHorizontalHeaderLabels({"Parametr", "Hodnota"});
    paramListEditor->setColumnWidth(0, 116);
    paramListEditor->setColumnWidth(1, 184);
    paramListEditor->verticalHeader()->hide();
    paramListEditor->setMinimumSize(306, 300);
    // The table does not take ownership of its delegate, so the table is passed as parent to have
    // it deleted.
    paramListEditor->setItemDelegate(new ParameterValueDelegate(paramListEditor, [this](int row) { MarkEdited(row); }));
    layout->addWidget(paramListEditor, 1);
    auto* buttons = new QHBoxLayout();
    btnClose = new QPushButton(QString::fromUtf8("Zavřít"), this);
    btnClose->setObjectName("btnClose");
    btnEdit = new QPushButton(QString::fromUtf8("Změnit"), this);
    btnEdit->setObjectName("btnEdit");
    buttons->addWidget(btnClose);
    buttons->addStretch(1);
    buttons->addWidget(btnEdit);
    layout->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnEdit, &QPushButton::clicked, this, &TformParameters::btnEditClick);
    qv::KeepDefaultButtonOnly(*this);

    ScriptSource = &TformModel::InstanceScript;
    ShowModal = ShowModalWithoutWaiting;
    g_instance = this;
}

TformParameters::~TformParameters()
{
    // A window constructed later may have taken over the pointer; destroying the older one must
    // not clear it.
    if (g_instance == this)
        g_instance = nullptr;
}

TformParameters* TformParameters::Instance()
{
    return g_instance;
}

void TformParameters::ClearRows()
{
    paramListEditor->setRowCount(0);
    m_edited.clear();
}

void TformParameters::AddRow(const std::string& key)
{
    int row = paramListEditor->rowCount();
    paramListEditor->insertRow(row);
    // Keeps one flag per table row: with two rows present, row is 2 and the flags grow to three,
    // the new one false.
    m_edited.resize(size_t(row) + 1);
    auto* keyItem = new QTableWidgetItem(qv::AnsiToQString(key));
    // The name is the key for reading and writing the variable, so the user must not change it.
    keyItem->setFlags(keyItem->flags() & ~Qt::ItemIsEditable);
    paramListEditor->setItem(row, 0, keyItem);
    paramListEditor->setItem(row, 1, new QTableWidgetItem());
}

int TformParameters::RowCount() const
{
    return paramListEditor->rowCount();
}

std::string TformParameters::RowKey(int row) const
{
    QTableWidgetItem* item = paramListEditor->item(row, 0);
    return item ? qv::QStringToAnsi(item->text()) : std::string();
}

QString TformParameters::RowValue(int row) const
{
    QTableWidgetItem* item = paramListEditor->item(row, 1);
    return item ? item->text() : QString();
}

// Marks the row as edited even when called from code; ReadValues has to undo that.
void TformParameters::SetRowValue(int row, const QString& value)
{
    if (QTableWidgetItem* item = paramListEditor->item(row, 1))
        item->setText(value);
    else
        paramListEditor->setItem(row, 1, new QTableWidgetItem(value));
    MarkEdited(row);
}

bool TformParameters::RowEdited(int row) const
{
    // A row outside the flags counts as not edited.
    return row >= 0 && size_t(row) < m_edited.size() && m_edited[size_t(row)];
}

void TformParameters::MarkEdited(int row)
{
    if (row >= 0 && size_t(row) < m_edited.size())
        m_edited[size_t(row)] = true;
}

void TformParameters::ReadValues(fs::TfsScript& script)
{
    for (int row = 0; row < RowCount(); ++row) {
        std::string key = RowKey(row);
        if (key.empty())
            continue;
        QString text;
        try {
            qv::Variant value = script.ReadVariable(key);
            // Null (never assigned, or no such variable any more) has no text.
            text = value.IsNull() ? QString("-") : qv::AnsiToQString(value.AsString());
        } catch (const std::exception&) {
            text = "-";
        }
        SetRowValue(row, text);
    }
    // SetRowValue has just marked every row it filled. Without this reset WriteValues would write
    // them all back, including the "-" that stands for a missing value.
    m_edited.assign(m_edited.size(), false);
}

void TformParameters::WriteValues(fs::TfsScript& script)
{
    for (int row = 0; row < RowCount(); ++row) {
        std::string key = RowKey(row);
        // Skipping unedited rows also keeps their variables from being overwritten with values
        // read when the dialog opened.
        if (key.empty() || !RowEdited(row))
            continue;
        // Caught per row, so one rejected value does not keep the later rows from being written.
        try {
            script.WriteVariable(key, qv::Variant(qv::QStringToAnsi(RowValue(row))));
        } catch (const std::exception&) {
            // The text does not fit the variable: the variable keeps its value.
        }
    }
}

void TformParameters::Execute()
{
    if (fs::TfsScript* script = ScriptSource ? ScriptSource() : nullptr)
        ReadValues(*script);
    // Nothing after this call uses a result; writing back is left to btnEditClick.
    ShowModal(*this);
}

void TformParameters::btnEditClick()
{
    // The script is asked for again instead of being kept from Execute, because a compile during a
    // run replaces the script object.
    if (fs::TfsScript* script = ScriptSource ? ScriptSource() : nullptr)
        WriteValues(*script);
    accept();
}
