/*
 * Tests a service manager and registry whose records live in one text file below a root folder.
 * Objects opened on the same root share their state through that file, so a change made by one
 * shows in another, and a file damaged later makes calls on an already open object fail.
 * ServiceTableTest gives each test its own root and an open table. CorruptTable builds on it,
 * writes bad text over the file and checks that it is refused and left as it was. Results are
 * Windows error numbers in a ServiceError.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ServiceTable.h"

namespace platform {

// Failures name the Windows error number.
void PrintTo(ServiceError error, std::ostream* out) { *out << static_cast<std::uint32_t>(error); }

namespace {

namespace fs = std::filesystem;

constexpr char kServicesKey[] = "System\\CurrentControlSet\\Services";
// A direct child of kServicesKey, which the subkey checks on deletion rely on.
constexpr char kDriverKey[] = "System\\CurrentControlSet\\Services\\WinDriver";

// Binary mode keeps the bytes exact for comparison. An empty file and one that cannot be opened
// both give an empty string.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const fs::path& file, const std::string& text) {
    // A file stream creates no folders, so the parent is made first. The temporary stream below
    // replaces the old content and is closed by the end of its statement, so a following Open sees
    // the full text.
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Adds no terminator; a NUL gets into the data only if the string holds one.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Each test gets its own root folder.
class ServiceTableTest : public testing::Test {
  protected:
    void SetUp() override {
        // Process number and test name together keep parallel runs apart.
        root_ = fs::temp_directory_path() /
                ("orvane-services-" + std::to_string(getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process number may have left.
        fs::remove_all(root_);
        fs::create_directories(root_);
        // The folder is still empty, so this also shows that a missing table file is not an error.
        table_ = Open();
    }
    void TearDown() override { fs::remove_all(root_); }

    std::unique_ptr<ServiceTable> Open() {
        ServiceError error = ServiceError::Success;
        std::string problem;
        auto table = ServiceTable::Open(root_, &error, &problem);
        // ASSERT cannot be used in a function that returns a value, so a failure is recorded here
        // and the null pointer goes back to the caller.
        EXPECT_NE(table, nullptr) << static_cast<int>(error) << " " << problem;
        return table;
    }

    // Sets just name and path. The remaining members keep their defaults, which the first test
    // pins down as a kernel driver with automatic start and normal error control.
    static ServiceConfig Driver(const std::string& name) {
        ServiceConfig c;
        c.name = name;
        c.binaryPath = "\\SystemRoot\\System32\\drivers\\" + name + ".SYS";
        return c;
    }

    fs::path root_;
    std::unique_ptr<ServiceTable> table_;
};

TEST_F(ServiceTableTest, InstallStartQueryStopDelete) {
    EXPECT_EQ(ServiceTable::TablePath(root_), root_ / "SYSTEM" / "ServiceTable.txt");
    ASSERT_EQ(table_->CreateService(Driver("WinDriver")), ServiceError::Success);

    ServiceConfig config;
    // The lookup ignores case, while the configuration returned keeps the spelling used at
    // creation.
    ASSERT_EQ(table_->OpenService("windriver", &config), ServiceError::Success);
    EXPECT_EQ(config.name, "WinDriver");
    EXPECT_EQ(config.displayName, "WinDriver") << "no display name: the name";
    EXPECT_EQ(config.binaryPath, "\\SystemRoot\\System32\\drivers\\WinDriver.SYS");
    EXPECT_EQ(config.serviceType, kServiceKernelDriver);
    EXPECT_EQ(config.startType, kServiceAutoStart);
    EXPECT_EQ(config.errorControl, kServiceErrorNormal);

    ServiceStatus status;
    ASSERT_EQ(table_->QueryServiceStatus("WinDriver", &status), ServiceError::Success);
    EXPECT_EQ(status.currentState, kServiceStopped);
    ASSERT_EQ(table_->StartService("WinDriver"), ServiceError::Success);
    ASSERT_EQ(table_->QueryServiceStatus("WinDriver", &status), ServiceError::Success);
    EXPECT_EQ(status.currentState, kServiceRunning);
    EXPECT_EQ(status.serviceType, kServiceKernelDriver);

    // Cleared so that the state checked next comes from StopService and not from the query before.
    status = {};
    ASSERT_EQ(table_->StopService("WinDriver", &status), ServiceError::Success);
    EXPECT_EQ(status.currentState, kServiceStopped);
    ASSERT_EQ(table_->DeleteService("WinDriver"), ServiceError::Success);
    // Without a configuration pointer the call just tells whether the service exists. This one was
    // stopped when deleted, so it is gone at once.
    EXPECT_EQ(table_->OpenService("WinDriver"), ServiceError::ServiceDoesNotExist);
}

TEST_F(ServiceTableTest, EverythingSurvivesAReopenByteForByte) {
    ServiceConfig odd = Driver("Odd");
    // Tab separates fields in the file, a line end closes a record and a percent sign starts an
    // escape, so all three have to be escaped to come back intact. The last two bytes are a UTF-8
    // letter.
    odd.displayName = "tab\there, 100% new\nline, caf\xC3\xA9";
    odd.binaryPath = "C:\\path with spaces\\%SystemRoot%\\x.sys";
    odd.startType = kServiceDemandStart;
    odd.errorControl = 3;
    ASSERT_EQ(table_->CreateService(odd), ServiceError::Success);
    ASSERT_EQ(table_->CreateService(Driver("Plain")), ServiceError::Success);
    ASSERT_EQ(table_->StartService("Odd"), ServiceError::Success);
    ASSERT_EQ(table_->CreateKey(kDriverKey), ServiceError::Success);
    RegistryValue binary{kRegBinary, {0, 1, 0, 0xFF}};
    ASSERT_EQ(table_->SetValue(kDriverKey, "ErrorControl", binary), ServiceError::Success);
    // 17 characters of path, a NUL, the four of "junk" and the literal's own closing NUL make 23
    // bytes. The string type must not cut the data at the first NUL.
    RegistryValue image{kRegString, Bytes(std::string("\\SystemRoot\\x.SYS\0junk", 23))};
    ASSERT_EQ(table_->SetValue(kDriverKey, "ImagePath", image), ServiceError::Success);
    // Both the value name and the data are empty. The value must still be found after reopening,
    // with no data, and not be taken for a missing one.
    ASSERT_EQ(table_->SetValue(kDriverKey, "", RegistryValue{kRegString, {}}),
              ServiceError::Success);

    // Dropped before reopening, so the second object has nothing but the file to work from.
    table_.reset();
    auto reopened = Open();
    ASSERT_NE(reopened, nullptr);
    ServiceConfig back;
    ASSERT_EQ(reopened->OpenService("ODD", &back), ServiceError::Success);
    EXPECT_EQ(back.displayName, odd.displayName);
    EXPECT_EQ(back.binaryPath, odd.binaryPath);
    EXPECT_EQ(back.startType, kServiceDemandStart);
    EXPECT_EQ(back.errorControl, 3u);
    ServiceStatus status;
    ASSERT_EQ(reopened->QueryServiceStatus("Odd", &status), ServiceError::Success);
    // The running state is part of the saved record, so it outlives the object that started the
    // service.
    EXPECT_EQ(status.currentState, kServiceRunning);
    ASSERT_EQ(reopened->QueryServiceStatus("Plain", &status), ServiceError::Success);
    EXPECT_EQ(status.currentState, kServiceStopped);

    RegistryValue value;
    ASSERT_EQ(reopened->QueryValue(kDriverKey, "errorcontrol", &value), ServiceError::Success);
    EXPECT_EQ(value.type, kRegBinary);
    EXPECT_EQ(value.data, binary.data);
    ASSERT_EQ(reopened->QueryValue(kDriverKey, "ImagePath", &value), ServiceError::Success);
    EXPECT_EQ(value.data, image.data) << "every byte, past the terminator too";
    ASSERT_EQ(reopened->QueryValue(kDriverKey, "", &value), ServiceError::Success);
    EXPECT_TRUE(value.data.empty());
}

// The outcomes the loader checks, as Windows gives them, in one sequence.
TEST_F(ServiceTableTest, ServiceOutcomes) {
    ServiceConfig disabled = Driver("Off");
    disabled.startType = kServiceDisabled;
    ServiceConfig badStart = Driver("Bad");
    // Windows start types end at 4 and error controls at 3, so 5 here and 4 below are each one too
    // high.
    badStart.startType = 5;
    ServiceConfig badError = Driver("Bad");
    badError.errorControl = 4;
    ServiceConfig sameDisplay = Driver("Other");
    // WinDriver was created without a display name and so uses its own name as one. This matches
    // it apart from case, so creation fails although the service name is new.
    sameDisplay.displayName = "windriver";
    ServiceConfig slash = Driver("a\\b");
    ServiceConfig empty = Driver("");

    enum Op { Create, Start, Stop, Delete, Query };
    // The steps share one table and run in order, so moving or removing one changes what later
    // ones meet. Deleting a running service only marks it: it can still be queried, but starting,
    // deleting or creating it again is refused until a stop removes it. After that the name is
    // free, as the last step shows. A step with a config ignores its name, hence the empty names.
    const struct Step {
        Op op;
        std::string name;
        ServiceError expected;
        const ServiceConfig* config = nullptr;
    } steps[] = {
        {Create, "WinDriver", ServiceError::Success},
        {Create, "WINDRIVER", ServiceError::ServiceExists},
        {Create, "", ServiceError::DuplicateServiceName, &sameDisplay},
        {Create, "", ServiceError::InvalidName, &slash},
        {Create, "", ServiceError::InvalidName, &empty},
        {Create, "", ServiceError::InvalidParameter, &badStart},
        {Create, "", ServiceError::InvalidParameter, &badError},
        {Stop, "WinDriver", ServiceError::ServiceNotActive},
        {Start, "WinDriver", ServiceError::Success},
        {Start, "WinDriver", ServiceError::ServiceAlreadyRunning},
        {Delete, "WinDriver", ServiceError::Success},  // running: only marked
        {Query, "WinDriver", ServiceError::Success},
        {Delete, "WinDriver", ServiceError::ServiceMarkedForDelete},
        {Create, "WinDriver", ServiceError::ServiceMarkedForDelete},
        {Start, "WinDriver", ServiceError::ServiceMarkedForDelete},
        {Stop, "WinDriver", ServiceError::Success},  // the stop completes the delete
        {Query, "WinDriver", ServiceError::ServiceDoesNotExist},
        {Stop, "WinDriver", ServiceError::ServiceDoesNotExist},
        {Start, "WinDriver", ServiceError::ServiceDoesNotExist},
        {Delete, "WinDriver", ServiceError::ServiceDoesNotExist},
        {Create, "", ServiceError::Success, &disabled},
        {Start, "Off", ServiceError::ServiceDisabled},
        {Delete, "Off", ServiceError::Success},
        {Create, "WinDriver", ServiceError::Success},
    };
    int index = 0;
    for (const Step& s : steps) {
        ServiceError got = ServiceError::Success;
        // Fresh for each step, so a state left by an earlier stop cannot satisfy the check below.
        ServiceStatus status;
        switch (s.op) {
            case Create:
                got = table_->CreateService(s.config ? *s.config : Driver(s.name));
                break;
            case Start:
                got = table_->StartService(s.name);
                break;
            case Stop:
                got = table_->StopService(s.name, &status);
                break;
            case Delete:
                got = table_->DeleteService(s.name);
                break;
            case Query:
                got = table_->QueryServiceStatus(s.name, &status);
                break;
        }
        EXPECT_EQ(got, s.expected) << "step " << index;
        // A stop refused because the service is not running still has to fill in the status.
        if (s.op == Stop &&
            (got == ServiceError::Success || got == ServiceError::ServiceNotActive)) {
            EXPECT_EQ(status.currentState, kServiceStopped) << "step " << index;
        }
        ++index;
    }
}

TEST_F(ServiceTableTest, RegistryKeysAndValues) {
    // Starts as true, so the first check proves that CreateKey wrote false.
    bool existed = true;
    ASSERT_EQ(table_->CreateKey(kDriverKey, &existed), ServiceError::Success);
    EXPECT_FALSE(existed);
    ASSERT_EQ(table_->CreateKey("system\\currentcontrolset\\services\\windriver", &existed),
              ServiceError::Success);
    EXPECT_TRUE(existed);
    EXPECT_EQ(table_->OpenKey("System"), ServiceError::Success) << "parents come with the key";
    EXPECT_EQ(table_->OpenKey(kServicesKey), ServiceError::Success);

    ASSERT_EQ(table_->SetValue(kDriverKey, "Start", RegistryValue::Dword(2)),
              ServiceError::Success);
    // Value names ignore case, so this replaces the value set as "Start". Its four bytes all
    // differ, which makes the byte order visible: 0x01020304 is stored as 4, 3, 2, 1, lowest byte
    // first.
    ASSERT_EQ(table_->SetValue(kDriverKey, "start", RegistryValue::Dword(0x01020304)),
              ServiceError::Success);
    RegistryValue value;
    ASSERT_EQ(table_->QueryValue(kDriverKey, "START", &value), ServiceError::Success);
    EXPECT_EQ(value.type, kRegDword);
    EXPECT_EQ(value.data, (std::vector<std::uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(value.AsDword(), 0x01020304u);
    EXPECT_EQ(table_->QueryValue(kDriverKey, "Type", &value), ServiceError::FileNotFound);

    // A key goes only when it has no subkeys. The same call succeeds further down, once the driver
    // key is gone.
    EXPECT_EQ(table_->DeleteKey(kServicesKey), ServiceError::AccessDenied) << "it has a subkey";
    EXPECT_EQ(table_->DeleteKey(kDriverKey), ServiceError::Success);
    EXPECT_EQ(table_->DeleteKey(kDriverKey), ServiceError::FileNotFound);
    EXPECT_EQ(table_->OpenKey(kDriverKey), ServiceError::FileNotFound);
    EXPECT_EQ(table_->QueryValue(kDriverKey, "Start", &value), ServiceError::FileNotFound);
    // Setting a value does not create a missing key.
    EXPECT_EQ(table_->SetValue(kDriverKey, "Start", RegistryValue::Dword(2)),
              ServiceError::FileNotFound);
    EXPECT_EQ(table_->DeleteKey(kServicesKey), ServiceError::Success);
    // A key that shares a name's beginning is not a subkey.
    ASSERT_EQ(table_->CreateKey("A\\Bee"), ServiceError::Success);
    EXPECT_EQ(table_->DeleteKey("A\\B"), ServiceError::FileNotFound);
    // Deleting A\B must work while A\Bee exists. A test for subkeys that compared the beginning
    // without the backslash would count A\Bee as a child and refuse.
    EXPECT_EQ(table_->CreateKey("A\\B"), ServiceError::Success);
    EXPECT_EQ(table_->DeleteKey("A\\B"), ServiceError::Success);

    // Empty names, and separators at the start, at the end or doubled, are refused. So is a part
    // of 256 characters, one more than Windows allows in a key name.
    for (const std::string& bad : {std::string(), std::string("\\System"), std::string("System\\"),
                                   std::string("A\\\\B"), std::string(256, 'k')}) {
        EXPECT_EQ(table_->CreateKey(bad), ServiceError::InvalidParameter) << bad;
        EXPECT_EQ(table_->OpenKey(bad), ServiceError::InvalidParameter) << bad;
    }
}

// Creating a service makes no registry key of that name, and deleting such a key leaves the
// service in place. Code that needs both has to create and remove both.
TEST_F(ServiceTableTest, ServicesAndKeysAreSeparateRecords) {
    ASSERT_EQ(table_->CreateService(Driver("WinDriver")), ServiceError::Success);
    EXPECT_EQ(table_->OpenKey(kDriverKey), ServiceError::FileNotFound);
    ASSERT_EQ(table_->CreateKey(kDriverKey), ServiceError::Success);
    ASSERT_EQ(table_->DeleteKey(kDriverKey), ServiceError::Success);
    EXPECT_EQ(table_->OpenService("WinDriver"), ServiceError::Success);
}

TEST_F(ServiceTableTest, AnExistingSystemFolderInOtherCaseIsUsed) {
    // Starts over with just the lower-case folder, so the table has no SYSTEM folder to prefer.
    fs::remove_all(root_);
    fs::create_directories(root_ / "system");
    EXPECT_EQ(ServiceTable::TablePath(root_), root_ / "system" / "ServiceTable.txt");
    auto table = Open();
    ASSERT_EQ(table->CreateService(Driver("X")), ServiceError::Success);
    EXPECT_TRUE(fs::exists(root_ / "system" / "ServiceTable.txt"));
    // A second folder would hold a second table, and callers could end up using different ones.
    EXPECT_FALSE(fs::exists(root_ / "SYSTEM"));
}

// A change of one service must never lose another made at the same time.
TEST_F(ServiceTableTest, ConcurrentChangesFromSeparateManagersAllLand) {
    constexpr int kThreads = 4;
    constexpr int kEach = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            // Each thread opens its own table, so a lock inside one object would not be enough;
            // the changes have to be kept apart at the file. With 4 threads, 10 services each and
            // a create and a start for each service, 80 changes compete. One written from an
            // outdated copy of the file would drop another thread's service.
            auto table = ServiceTable::Open(root_);
            // A failed ASSERT ends just this thread's function, and the missing services then show
            // up in the checks below.
            ASSERT_NE(table, nullptr);
            for (int i = 0; i < kEach; ++i) {
                const std::string name = "S" + std::to_string(t) + "_" + std::to_string(i);
                EXPECT_EQ(table->CreateService(Driver(name)), ServiceError::Success);
                EXPECT_EQ(table->StartService(name), ServiceError::Success);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) {
            ServiceStatus status;
            const std::string name = "S" + std::to_string(t) + "_" + std::to_string(i);
            // Asks the object opened before the threads began, so it must read the file again to
            // see their services.
            ASSERT_EQ(table_->QueryServiceStatus(name, &status), ServiceError::Success) << name;
            EXPECT_EQ(status.currentState, kServiceRunning) << name;
        }
    }
}

class CorruptTable : public ServiceTableTest {
  protected:
    // A manager opened on a good table, then the file goes bad under it.
    void ExpectRefusedAndKept(const std::string& text, const std::string& label) {
        // Adds the label to each failure reported below, which tells the cases of the table apart.
        SCOPED_TRACE(label);
        const fs::path file = ServiceTable::TablePath(root_);
        WriteAll(file, text);

        ServiceError error = ServiceError::Success;
        std::string problem;
        EXPECT_EQ(ServiceTable::Open(root_, &error, &problem), nullptr);
        EXPECT_EQ(error, ServiceError::FileCorrupt);
        // The message has to name the file, since removing or mending that file is the way out of
        // this state.
        EXPECT_NE(problem.find(file.string()), std::string::npos) << problem;

        // table_ was opened while the file was good, so these calls fail only if each one reads
        // the file again. Queries are refused as well as changes.
        EXPECT_EQ(table_->CreateService(Driver("New")), ServiceError::FileCorrupt);
        EXPECT_EQ(table_->StartService("WinDriver"), ServiceError::FileCorrupt);
        EXPECT_EQ(table_->CreateKey("K"), ServiceError::FileCorrupt);
        // The null status pointer does no harm here, as the damaged file is reported before there
        // is a status to fill in.
        EXPECT_EQ(table_->QueryServiceStatus("WinDriver", nullptr), ServiceError::FileCorrupt);
        EXPECT_NE(table_->LastProblem().find(file.string()), std::string::npos);
        EXPECT_EQ(ReadAll(file), text) << "a corrupt table is never rewritten";
    }
};

TEST_F(CorruptTable, DamagedContentIsRefusedAndKept) {
    // A valid table is this line, then one record a line with fields split by tabs, and last an
    // end line with the number of records between. The cases below each break one of these rules
    // or spoil a field.
    const std::string header = "OrvaneServiceTable\t1\n";
    // After the name, display name and path come the service type, start type, error control and
    // current state as decimal numbers. The "number too big" case puts 4294967296 in the start
    // type, one more than 32 bits can hold.
    const std::string service = "service\tWinDriver\tWinDriver\t\\x.SYS\t1\t2\t1\t1\t0\n";
    const struct {
        const char* label;
        std::string text;
    } cases[] = {
        {"empty file", ""},
        {"not ours", "[Services]\nWinDriver=1\n"},
        {"binary", std::string("\x7F"
                               "ELF\x02\x01\x01\0\0\0",
                               10)},
        {"no end line", header + service},
        {"end count wrong", header + service + "end\t2\n"},
        {"text after end", header + service + "end\t1\nservice\tX\tX\t\t1\t2\t1\t1\t0\n"},
        {"missing field", header + "service\tWinDriver\tWinDriver\t1\t2\t1\t1\t0\nend\t1\n"},
        {"number not a number", header + "service\tW\tW\t\\x\t1\ttwo\t1\t1\t0\nend\t1\n"},
        {"number too big", header + "service\tW\tW\t\\x\t1\t4294967296\t1\t1\t0\nend\t1\n"},
        {"unknown state", header + "service\tW\tW\t\\x\t1\t2\t1\t3\t0\nend\t1\n"},
        {"service twice", header + service + "service\twindriver\tX\t\\x\t1\t2\t1\t1\t0\nend\t2\n"},
        {"value before its key", header + "value\tK\tV\t4\t02000000\nkey\tK\nend\t2\n"},
        {"odd hex", header + "key\tK\nvalue\tK\tV\t4\t0200000\nend\t2\n"},
        {"bad escape", header + "key\tK%4\nend\t1\n"},
        {"unknown record", header + "driver\tK\nend\t1\n"},
        {"blank line", header + "\nend\t0\n"},
    };
    // Puts a good table on disk first, so the object has used the file before it is damaged.
    ASSERT_EQ(table_->CreateService(Driver("WinDriver")), ServiceError::Success);
    for (const auto& c : cases) ExpectRefusedAndKept(c.text, c.label);
}

// A table cut short anywhere, as by a full disk or a crash during a copy, is
// recognised; only dropping the final line end leaves it whole.
TEST_F(CorruptTable, EveryTruncationIsRecognised) {
    // Two service changes, a key and a value give the file several kinds of record, so the cuts
    // fall inside each of them.
    ASSERT_EQ(table_->CreateService(Driver("WinDriver")), ServiceError::Success);
    ASSERT_EQ(table_->StartService("WinDriver"), ServiceError::Success);
    ASSERT_EQ(table_->CreateKey(kDriverKey), ServiceError::Success);
    ASSERT_EQ(table_->SetValue(kDriverKey, "Start", RegistryValue::Dword(2)),
              ServiceError::Success);
    const fs::path file = ServiceTable::TablePath(root_);
    const std::string whole = ReadAll(file);
    // The loop bound and the final case both rely on the last byte being a line end.
    ASSERT_EQ(whole.back(), '\n');

    // Runs from the empty file to two bytes short of the whole: for 200 bytes, lengths 0 to 198.
    // Length 199 lacks just the final line end and is tested after the loop as a good table. A cut
    // before the end line leaves no end record, and one inside it leaves a missing or wrong count.
    for (std::size_t length = 0; length + 1 < whole.size(); ++length) {
        const std::string cut = whole.substr(0, length);
        WriteAll(file, cut);
        ServiceError error = ServiceError::Success;
        EXPECT_EQ(ServiceTable::Open(root_, &error), nullptr) << "cut at " << length << ":\n"
                                                              << cut;
        EXPECT_EQ(error, ServiceError::FileCorrupt) << "cut at " << length;
    }
    WriteAll(file, whole.substr(0, whole.size() - 1));
    auto table = Open();
    ASSERT_NE(table, nullptr);
    ServiceStatus status;
    // Opening is not enough; the service must also be there with its running state.
    EXPECT_EQ(table->QueryServiceStatus("WinDriver", &status), ServiceError::Success);
    EXPECT_EQ(status.currentState, kServiceRunning);
}

TEST_F(CorruptTable, RemovingTheBadTableStartsAfresh) {
    const fs::path file = ServiceTable::TablePath(root_);
    WriteAll(file, "garbage");
    EXPECT_EQ(table_->CreateService(Driver("A")), ServiceError::FileCorrupt);
    // A missing file counts as an empty table, so the same object works again without being
    // reopened.
    fs::remove(file);
    EXPECT_EQ(table_->CreateService(Driver("A")), ServiceError::Success);
    fs::create_directories(root_ / "SYSTEM");
    // A leftover file of this name beside the table must neither be read as the table nor block
    // the next change.
    WriteAll(file.string() + ".new", "left by a crash mid-write");
    EXPECT_EQ(table_->StartService("A"), ServiceError::Success);
    EXPECT_NE(Open(), nullptr);
}

}  // namespace
}  // namespace platform
