#pragma once

// The program's databases, loaded from small text files, and its drag item,
// for the popup's tests.

#include <string>
#include <vector>

#include "PdbaseFixture.h"
#include "screens/setup/pdbase/ListDragDrop.h"
#include "setup/pdbase/ParamDatabase.h"

namespace screens::test {

using setup::pdb::Lines;

// The type line of the text header: "PCM", "CHAPTER 8", "1553".
inline constexpr const char* kTypeTexts[] = {"PCM", "CHAPTER 8", "1553"};

// Hardware field k of the parameter in row i: tells every field apart.
inline std::uint32_t FieldOf(int row, int k) { return 100 * (row + 1) + k; }

// The hardware columns follow "Plus B".
inline constexpr int kFirstHardwareColumn = 28;

class PopupTest : public setup::pdb::PdbaseTest {
  protected:
    void SetUp() override {
        PdbaseTest::SetUp();
        setup::CreatePDbaseAry();
        CreateListDragDrop(nullptr);
    }
    void TearDown() override {
        FreeListDragDrop();
        setup::FreePDbaseAry();
        PdbaseTest::TearDown();
    }

    // A database file of the named parameters, described "Desc <row>".
    std::string WriteNames(const std::string& file, const Lines& names, int type = 0) {
        Lines header = setup::pdb::Header26();
        header[4] = kTypeTexts[type];
        Lines params;
        for (std::size_t i = 0; i < names.size(); ++i) {
            Lines columns = setup::pdb::Columns26(names[i], std::to_string(i));
            columns[6] = "Desc " + std::to_string(i);
            for (int k = 0; k < 8; ++k) {
                columns[kFirstHardwareColumn + k] = std::to_string(FieldOf(int(i), k));
            }
            params.push_back(setup::pdb::Tabbed(columns));
        }
        WriteDb(file, setup::pdb::TextFile(header, params));
        return DbPath(file);
    }

    setup::pdbaseclass& LoadStream(int stream, const Lines& names, int type = 0) {
        setup::pdbaseclass& database = *setup::__gPDbaseAry[stream];
        database.LoadFromFile(stream,
                              WriteNames("S" + std::to_string(stream) + ".PDB", names, type));
        return database;
    }
};

}  // namespace screens::test
