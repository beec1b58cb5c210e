#pragma once

// What a per-word dialog's grid shows, for its model (WordGridModel).

#include <string>

namespace screens::panels {

// What the grid shows: `Rows()` rows, column 0 the titles, column k word
// k - 1.
class WordGridSource {
  public:
    virtual ~WordGridSource() = default;
    virtual int Rows() const = 0;
    virtual int Count() const = 0;
    virtual bool Selected(int word) const = 0;
    virtual std::string CellText(int row, int column) const = 0;
};

}  // namespace screens::panels
