#pragma once

// The per-word dialogs' grid view: fixed section sizes (nothing measures
// 16,383 columns), no selection or editing of its own, and a left press on a
// cell handed to the dialog with the keys held at the press.

#include <QBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <functional>

namespace screens::panels {

class WordGridView : public QTableView {
    Q_OBJECT
  public:
    using Press = std::function<void(int column, bool shift, bool ctrl)>;
    WordGridView(QWidget* parent, int columnWidth, int rowHeight, Press press);

    // A right click opens `menu` after `prepare`, when that says it has items.
    void SetMenu(QMenu* menu, std::function<bool()> prepare);

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    Press press_;
};

// A dialog's row of an accepting button and "Cancel", at the right.
struct DialogButtons {
    QPushButton* accept = nullptr;
    QPushButton* cancel = nullptr;
};
DialogButtons AddDialogButtons(QWidget* dialog, QBoxLayout* layout, const QString& acceptText);

}  // namespace screens::panels
