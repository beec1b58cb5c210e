#pragma once

// The per-word setup dialog: word length, bit order, master/slave and
// pass/reject of the words that differ from the minor frame's common values,
// on a copy of the entries. Nothing reaches the record unless the dialog
// ends with "Accept" and the page copies the entries back.

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include "screens/setup/decom/DecomWordModel.h"
#include "screens/setup/decom/DecomWordTable.h"
#include "screens/setup/panels/WordGridView.h"

namespace screens::decom {

inline constexpr char kWordDialogCaption[] = "Adjust Word Length, MSB First, & Master/Slave";

class TDecomMsbWlDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TDecomMsbWlDlg(QWidget* parent = nullptr);

    // Copies the first `count` entries in, one column each; no selection.
    void SetUp(const setup::DecomWordEntry* entries, int count);
    // Shows the dialog modally; afterwards Cancelled() and Changed() tell
    // how it ended.
    int Execute();
    // The entries as the dialog holds them.
    void CopyOut(setup::DecomWordEntry* destination) const { table_.CopyOut(destination); }

    bool Cancelled() const { return cancelled_; }
    bool Changed() const { return table_.Changed(); }

    void ButtonAcceptClick();
    void ButtonCancelClick();
    // The grid's mouse-down on a column (0 the title column).
    void GridMouseDown(int column, bool shift, bool ctrl);
    // A menu item: the attribute and the item's value.
    void MenuItemClick(WordAttribute attribute, std::uint32_t value);

    const DecomWordTable& Table() const { return table_; }
    DecomWordModel& Model() { return *model_; }

    panels::WordGridView* Grid = nullptr;
    QMenu* PopupMenu = nullptr;
    QMenu* MenuWordLength = nullptr;
    QMenu* MenuBitOrder = nullptr;
    QMenu* MenuMasterSlave = nullptr;
    QMenu* MenuPassReject = nullptr;
    QPushButton* ButtonAccept = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QLabel* PanelWordNumber = nullptr;

  private:
    void BuildMenu();
    void ShowMenuItems();

    DecomWordTable table_;
    DecomWordModel* model_ = nullptr;
    bool cancelled_ = true;
};

}  // namespace screens::decom
