// The crash filter's decisions over made exception records, and the report's text over made crash records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "core/thread_registry.h"
#include "net/crash_handler.h"
#include "net/crash_report.h"

namespace {

// Crash reports are built from hand-filled records and compared as text, and the exception filter
// is called directly with made exception pointers, so no test really crashes. ReportOf lets the
// report describe the running process, while ReportOver hands it a module list and so makes the
// module lines predictable. The stack tests walk real frames of this program. The product data,
// the exhaustion flag, the installed filter and the observed record are shared by the whole
// process, so the two fixtures set them before each test.
std::string ReportOf(const CrashInfo& info) {
  Streng out;
  BuildCrashReport(&info, &out);
  return std::string(out.Data().TextA(), out.Length());
}

// With the module list handed in, the text depends on made address ranges instead of on where the
// system loaded the real modules.
std::string ReportOver(const CrashInfo& info, Vector<ProcessModule>& modules) {
  Streng out;
  WriteCrashReport(&info, modules, &out);
  return std::string(out.Data().TextA(), out.Length());
}

// Goes into the failure messages, so that a failed search shows the whole text it searched.
std::string Contents(const std::string& text) { return "\nin\n" + text; }

// The new module is handed to the list and not deleted here; the result points to it. The null
// pointer ends the list of path pieces. A base of 0x00400000 with size 0x1000 covers addresses up
// to 0x00400FFF.
ProcessModule* MadeModule(PtrVector<ProcessModule>& modules, const char* name, uint32_t base, uint32_t size) {
  ProcessModule* module = new ProcessModule();
  module->name = name;
  module->path = String::FromManyA("C:\\made\\", name, nullptr);
  module->base = base;
  module->size = size;
  return modules.AddOwned(module);
}

// The product data and the exhaustion flag are globals which some tests change row by row, so each
// test starts from the same values. The empty version matters: it ends the product line before the
// edition.
class CrashReport : public ::testing::Test {
protected:
  void SetUp() override {
    CrashProduct.productName = "Tarrowind Setup";
    CrashProduct.productVersion = "";
    CrashProduct.edition = "Standard Edition";
    SetMemoryExhausted(false);
  }
  void TearDown() override { SetMemoryExhausted(false); }
};

// Tests for other causes start from this record too and replace the code afterwards; the address,
// the write flag and the data address then stay filled in.
CrashInfo AccessViolation(bool write, uint32_t dataAddress) {
  CrashInfo info;
  info.code = 0xC0000005;
  info.address = 0x00401234;
  info.writeAccess = write ? 1 : 0;
  info.dataAddress = dataAddress;
  return info;
}

// The cause, the blank line and the product: a code without description runs straight into
// the product line; a product piece that is not set ends the line.
TEST_F(CrashReport, BeginsWithTheCauseAndTheProduct) {
  // Only the start of the report is compared, up to the length of begins. The first row has an
  // edition but no version, and its product line stops after the name: a piece behind an empty one
  // is not printed. With version 2.1 set, the second row shows all three.
  struct Row {
    uint32_t code;
    const char* text;
    const char* version;
    const char* edition;
    const char* begins;
  } rows[] = {
      {0xC0000005, nullptr, "", "Standard Edition", "Exception: Illegal memory access.\r\n\r\nProduct: Tarrowind Setup\r\nException code: C0000005\r\nAddress: 00401234\r\n"},
      {0xC00000FD, nullptr, "2.1", "Standard Edition", "Exception: Stack overflow.\r\n\r\nProduct: Tarrowind Setup 2.1 Standard Edition\r\nException code: C00000FD\r\n"},
      {0x12345678, nullptr, "2.1", "", "Exception: \r\nProduct: Tarrowind Setup 2.1\r\nException code: 12345678\r\n"},
      {0x8007000E, nullptr, "", "", "Exception: Out of memory.\r\n\r\nProduct: Tarrowind Setup\r\n"},
      {kFatalErrorRecordCode, "Disk on fire.", "", "Standard Edition", "Fatal error: Disk on fire.\r\n\r\nProduct: Tarrowind Setup\r\nThread ID: "},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    CrashProduct.productVersion = rows[i].version;
    CrashProduct.edition = rows[i].edition;
    CrashInfo info = AccessViolation(true, 0);
    // The write flag and the addresses of the access violation stay in the record; only the code
    // and the text make the rows differ.
    info.code = rows[i].code;
    info.text = rows[i].text;
    std::string report = ReportOf(info);
    EXPECT_EQ(report.substr(0, strlen(rows[i].begins)), rows[i].begins) << "row " << i << Contents(report);
  }
}

// Read or write, and the failed address, for access violations only; a fatal-error record has
// neither place nor registers.
TEST_F(CrashReport, TellsAnAccessViolationsKindAndAddress) {
  // With no modules there is no module line, so the address is followed directly by the read/write
  // line in the text expected below.
  PtrVector<ProcessModule> none;
  std::string write = ReportOver(AccessViolation(true, 0), none);
  EXPECT_NE(write.find("\r\nAddress: 00401234\r\nRead/write: write\r\nMemory address: 00000000\r\nThread ID: "),
            std::string::npos) << Contents(write);
  std::string read = ReportOver(AccessViolation(false, 0xDEADBEE0), none);
  EXPECT_NE(read.find("\r\nRead/write: read\r\nMemory address: DEADBEE0\r\n"), std::string::npos) << Contents(read);
  // The record still says write, yet the line must be missing: the code decides whether it is
  // printed, not the filled fields.
  CrashInfo overflow = AccessViolation(true, 0);
  overflow.code = 0xC00000FD;
  EXPECT_EQ(ReportOver(overflow, none).find("Read/write"), std::string::npos);
  // Only the text is set, so the default code has to be the one that makes a fatal-error report.
  CrashInfo fatal;
  fatal.text = "Broken.";
  std::string fatalReport = ReportOver(fatal, none);
  for (const char* absent : {"Exception code:", "Address:", "CPU Registers:", "Modules:"}) {
    EXPECT_EQ(fatalReport.find(absent), std::string::npos) << absent << Contents(fatalReport);
  }
  // The call stack heading stays even though the record brings no registers to walk from.
  EXPECT_NE(fatalReport.find("\r\nCall Stack:\r\n"), std::string::npos) << Contents(fatalReport);
}

TEST_F(CrashReport, ListsTheRegistersAndTheMadeModules) {
  CrashInfo info = AccessViolation(true, 0);
  // The address lies in second.dll, which covers 0x10000000 to 0x10001FFF, and beyond first.dll,
  // which ends at 0x00400FFF.
  info.address = 0x10001000;
  CONTEXT& c = info.context;
  c.EFlags = 0x246;
  // The general registers all differ, so two of them swapped in the report would break the block
  // below.
  c.Eax = 1, c.Ebx = 2, c.Ecx = 3, c.Edx = 4, c.Edi = 5, c.Esi = 6, c.Eip = 0x10001000, c.Ebp = 0x0012FF00, c.Esp = 0x0012FE00;
  c.SegCs = 0x23, c.SegDs = 0x2B, c.SegEs = 0x2B, c.SegFs = 0x53, c.SegGs = 0x2B, c.SegSs = 0x2B;
  PtrVector<ProcessModule> modules;
  MadeModule(modules, "first.dll", 0x00400000, 0x1000);
  MadeModule(modules, "second.dll", 0x10000000, 0x2000);
  std::string report = ReportOver(info, modules);
  EXPECT_NE(report.find("\r\nAddress: 10001000\r\nModule: second.dll\r\nRead/write: "), std::string::npos) << Contents(report);
  EXPECT_EQ(report.find("Module: first.dll"), std::string::npos) << Contents(report);
  // The block is searched as one piece, which also fixes the order, the indents and the blank
  // lines. Module ends are inclusive: 0x10000000 + 0x2000 - 1 gives 10001FFF.
  const std::string block =
      "\r\nCPU Registers:\r\nFlags: 00000246\r\n  EAX: 00000001\r\n  EBX: 00000002\r\n  ECX: 00000003\r\n  EDX: 00000004"
      "\r\n  EDI: 00000005\r\n  ESI: 00000006\r\n  EIP: 10001000\r\n  EBP: 0012FF00\r\n  ESP: 0012FE00"
      "\r\n   CS: 00000023\r\n   DS: 0000002B\r\n   ES: 0000002B\r\n   FS: 00000053\r\n   GS: 0000002B\r\n   SS: 0000002B"
      "\r\n\r\nModules:\r\n00400000 00400FFF C:\\made\\first.dll\r\n10000000 10001FFF C:\\made\\second.dll\r\n"
      "\r\nCall Stack:\r\n";
  EXPECT_NE(report.find(block), std::string::npos) << Contents(report);
}

// The last byte of a module is its own, the next one's is not.
TEST_F(CrashReport, NamesTheModuleByItsWholeRange) {
  PtrVector<ProcessModule> modules;
  MadeModule(modules, "edge.dll", 0x20000000, 0x1000);
  // The rows stand on both sides of each edge: with base 0x20000000 and size 0x1000 the first
  // address past the module is 0x20001000.
  const struct {
    uint32_t address;
    bool named;
  } rows[] = {{0x1FFFFFFF, false}, {0x20000000, true}, {0x20000FFF, true}, {0x20001000, false}};
  for (const auto& row : rows) {
    CrashInfo info = AccessViolation(false, 0);
    info.address = row.address;
    std::string report = ReportOver(info, modules);
    EXPECT_EQ(report.find("Module: edge.dll\r\n") != std::string::npos, row.named) << std::hex << row.address;
  }
}

// The earlier exhaustion is told, except by the out-of-memory report itself.
TEST_F(CrashReport, ToldOfAnEarlierOutOfMemoryCondition) {
  const std::string line = "A previous out-of-memory condition occurred.\r\n";
  // The last two rows fix how an out-of-memory report is recognised: by its text, in exactly this
  // case, with more text allowed behind it. The lower-case text counts as some other error and
  // still gets the line.
  const struct {
    bool exhausted;
    uint32_t code;
    const char* text;
    bool told;
  } rows[] = {{false, 0xC0000005, nullptr, false},
              {true, 0xC0000005, nullptr, true},
              {true, kFatalErrorRecordCode, "Other trouble.", true},
              {true, kFatalErrorRecordCode, "Out Of Memory. Close programs.", false},
              {true, kFatalErrorRecordCode, "out of memory", true}};
  PtrVector<ProcessModule> none;
  for (size_t i = 0; i < std::size(rows); ++i) {
    SetMemoryExhausted(rows[i].exhausted);
    CrashInfo info = AccessViolation(false, 0);
    info.code = rows[i].code;
    info.text = rows[i].text;
    std::string report = ReportOver(info, none);
    EXPECT_EQ(report.find(line) != std::string::npos, rows[i].told) << "row " << i << Contents(report);
  }
}

// Collects the lines behind the first occurrence of the heading, up to a blank line or the end. A
// last line without its line break is dropped, and a missing heading gives an empty list, so
// callers check the count before they use the lines.
std::vector<std::string> LinesAfter(const std::string& report, const std::string& heading) {
  std::vector<std::string> lines;
  size_t at = report.find(heading);
  if (at == std::string::npos) return lines;
  for (at += heading.size(); at < report.size();) {
    size_t end = report.find("\r\n", at);
    // An end equal to the start is a blank line, which closes a section of the report.
    if (end == std::string::npos || end == at) break;
    lines.push_back(report.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The report's own process: its threads, the system lines, the command line, and its modules
// ascending by base, the test program among them and the fault's module named.
TEST_F(CrashReport, DescribesTheRunningProcess) {
  CrashInfo info = AccessViolation(false, 0);
  // A module handle is the module's load address, so this address lies inside the test program's
  // own image and the report has to name it.
  info.address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr))) + 0x1000;
  std::string report = ReportOf(info);
  EXPECT_NE(report.find("Module: crash_handler_test.exe\r\n"), std::string::npos) << Contents(report);
  std::string threads = "Thread ID: " + std::to_string(GetCurrentThreadId()) + "  Main Thread: " + std::to_string(GetMainThreadId()) + "\r\n";
  EXPECT_NE(report.find(threads), std::string::npos) << Contents(report);
  for (const char* line : {"\r\nProcess/kernel/user time: ", "\r\nOS: ", "\r\nIE: ", "\r\nLanguage: ", "\r\nLocale: 0x",
                           "  Codepage: ", "\r\nCommand line: "}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << Contents(report);
  }
  std::vector<std::string> modules = LinesAfter(report, "\r\nModules:\r\n");
  ASSERT_GE(modules.size(), 2u) << Contents(report);
  bool self = false;
  for (size_t i = 0; i < modules.size(); ++i) {
    self = self || modules[i].find("crash_handler_test.exe") != std::string::npos;
    if (i > 0) {
      // Each line begins with the base as eight hex digits of fixed width, so comparing the texts
      // orders them like the numbers. The strict comparison also rules out the same base twice.
      EXPECT_LT(modules[i - 1].substr(0, 8), modules[i].substr(0, 8)) << Contents(report);
    }
  }
  EXPECT_TRUE(self) << Contents(report);
}

// The walk reads the stack it is handed, so each walk runs while the frames it lists are live.
// After a call through a null pointer EIP is 0 with this frame in EBP: the walk starts at its
// return address.
__attribute__((noinline, optimize("no-omit-frame-pointer"))) DWORD WalkAfterNullCall(Streng* out) {
  CONTEXT context = {};
  RtlCaptureContext(&context);
  const DWORD* frame = reinterpret_cast<const DWORD*>(static_cast<uintptr_t>(context.Ebp));
  context.Eip = 0;
  WriteCallStack(&context, out);
  // In a frame kept with EBP, the saved EBP comes first and the return address right after it, so
  // this is the program counter the first line must show.
  return frame[1];
}

// Calls itself down to depth 0 and walks from there, so a depth of 150 has 151 of these frames
// live during the walk. Returning the text's frames to the caller first would leave the walk
// nothing to read.
__attribute__((noinline, optimize("no-omit-frame-pointer"))) int WalkFromDepth(int depth, Streng* out) {
  volatile int keep = depth;
  if (depth == 0) {
    CONTEXT context = {};
    RtlCaptureContext(&context);
    WriteCallStack(&context, out);
    return 0;
  }
  // Adding the volatile value after the call keeps work for each frame; a plain tail call could be
  // turned into a jump, and the deep stack would be gone.
  return WalkFromDepth(depth - 1, out) + keep;
}

// A call through a null pointer starts the call stack in the caller's module.
TEST_F(CrashReport, StartsTheCallStackInTheCallerAfterANullCall) {
  Streng out;
  DWORD returnAddress = WalkAfterNullCall(&out);
  std::string stack(out.Data().TextA(), out.Length());
  // The cuts below need this length: the frame takes positions 0 to 7, a space follows, the
  // program counter takes 9 to 16, and the module begins at 17 with its space.
  ASSERT_GE(stack.size(), 18u) << Contents(stack);
  char pc[9];
  _snprintf(pc, sizeof pc, "%08lX", static_cast<unsigned long>(returnAddress));
  EXPECT_EQ(stack.substr(9, 8), std::string(pc, 8)) << Contents(stack);
  EXPECT_EQ(stack.substr(17, 23), " CRASH_HANDLER_TEST.EXE") << Contents(stack);
}

// Each line: frame, program counter, module; at most 100 lines however deep the stack.
TEST_F(CrashReport, CallStackStopsAfterAHundredFrames) {
  Streng out;
  WalkFromDepth(150, &out);
  std::string stack(out.Data().TextA(), out.Length());
  // The line break put in front serves as the heading, so that collecting starts with the first
  // line of the stack.
  std::vector<std::string> lines = LinesAfter("\r\n" + stack, "\r\n");
  // The 151 recursive frames alone exceed the limit, so the count shows the cut and not the
  // natural end of the stack. It is also why every listed line can be expected to name the test
  // program.
  EXPECT_EQ(lines.size(), size_t(kCallStackFrameLimit)) << Contents(stack);
  for (const std::string& line : lines) {
    ASSERT_GE(line.size(), 17u) << line;
    EXPECT_EQ(line[8], ' ') << line;
    // The first character that is no upper-case hex digit must be the space at position 8, so the
    // frame has all its eight digits.
    EXPECT_EQ(line.find_first_not_of("0123456789ABCDEF"), 8u) << line;
    EXPECT_NE(line.find(" CRASH_HANDLER_TEST.EXE"), std::string::npos) << Contents(stack);
  }
}

TEST(ProcessModules, SortByBaseEitherWay) {
  PtrVector<ProcessModule> modules;
  // The modules share a name and differ only by base, given out of order so that both directions
  // have something to move.
  for (uint32_t base : {0x30000000u, 0x00400000u, 0x7FFE0000u, 0x10000000u}) MadeModule(modules, "m.dll", base, 0x1000);
  SortProcessModules(&modules, false);
  const uint32_t ascending[] = {0x00400000u, 0x10000000u, 0x30000000u, 0x7FFE0000u};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(modules.At(i).base, ascending[i]) << i;
  SortProcessModules(&modules, true);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(modules.At(i).base, ascending[3 - i]) << i;
  PtrVector<ProcessModule> listed;
  ASSERT_TRUE(GetProcessModules(&listed, 0, nullptr));
  EXPECT_TRUE(GetProcessModulesPsapi(&listed, nullptr)) << "the second way lists the process too";
}

TEST(ExceptionDescriptions, KnownCodesAndOthers) {
  // The rows without text include 0xC0000004, right beside the known 0xC0000005: a code must match
  // exactly, and an unknown one gives null instead of a general text.
  const struct {
    uint32_t code;
    const char* text;
  } rows[] = {{0xC0000005, "Illegal memory access."}, {0x80000001, "Memory Allocated as PAGE_GUARD by VirtualAlloc() was accessed."},
              {0x8007000E, "Out of memory."}, {0xC015000F, "The activation context being deactivated is not the most recently activated one."},
              {0x00000000, nullptr}, {0xFFFFFFFF, nullptr}, {0xC0000004, nullptr}};
  for (const auto& row : rows) {
    const char* text = GetExceptionDescription(row.code);
    if (row.text == nullptr) {
      EXPECT_EQ(text, nullptr) << std::hex << row.code;
    } else {
      EXPECT_STREQ(text, row.text) << std::hex << row.code;
    }
  }
}

// The filter's callback records what it was handed.
struct Observed {
  int calls = 0;
  CrashInfo info;
  int result = 1;
  // Starts at a value other than the EXCEPTION_CONTINUE_SEARCH expected later, so a nested call
  // that never took place is noticed.
  LONG nested = -1;
  // When set, the callback calls the filter again with these pointers while the first call is
  // still running.
  EXCEPTION_POINTERS* nestedPointers = nullptr;
} observed;

int ObservingCallback(const CrashInfo* info) {
  ++observed.calls;
  // The record is copied because the tests read it after the filter has returned.
  observed.info = *info;
  if (observed.nestedPointers != nullptr) observed.nested = CrashFilter(observed.nestedPointers);
  return observed.result;
}

// Installs the observing callback for each test and keeps the process filter that was there
// before. The observed record is reset first, so counts start at 0.
class CrashFilterTest : public ::testing::Test {
protected:
  void SetUp() override {
    observed = Observed();
    previous_ = InstallCrashHandler(ObservingCallback);
  }
  void TearDown() override {
    InstallCrashHandler(nullptr);
    // Comes last, so that the filter from before the test is in force whatever removing the
    // callback has set.
    SetUnhandledExceptionFilter(previous_);
  }
  // The result points into the fixture's own record and context. A test may therefore change
  // record_ after this call, and another call overwrites what earlier pointers refer to. The value
  // in Eax is a mark by which the context is known again.
  EXCEPTION_POINTERS Pointers(uint32_t code) {
    record_ = EXCEPTION_RECORD{};
    record_.ExceptionCode = code;
    record_.ExceptionAddress = reinterpret_cast<void*>(0x00405678);
    context_ = CONTEXT{};
    context_.Eip = 0x00405678;
    context_.Eax = 0xA5A5A5A5;
    return EXCEPTION_POINTERS{&record_, &context_};
  }
  LPTOP_LEVEL_EXCEPTION_FILTER previous_ = nullptr;
  EXCEPTION_RECORD record_ = {};
  CONTEXT context_ = {};
};

TEST_F(CrashFilterTest, LeavesTheDebuggersAndTheRuntimesCodesAlone) {
  for (uint32_t code : {0x80000003u, 0x80000004u, 0xC0000025u, 0xE06D7363u}) {
    EXCEPTION_POINTERS pointers = Pointers(code);
    EXPECT_EQ(CrashFilter(&pointers), EXCEPTION_CONTINUE_SEARCH) << std::hex << code;
  }
  // Missing pointers and a missing record are passed on to the system like the codes above,
  // without reaching the callback.
  EXPECT_EQ(CrashFilter(nullptr), EXCEPTION_CONTINUE_SEARCH);
  EXCEPTION_POINTERS noRecord = {nullptr, &context_};
  EXPECT_EQ(CrashFilter(&noRecord), EXCEPTION_CONTINUE_SEARCH);
  EXPECT_EQ(observed.calls, 0);
}

TEST_F(CrashFilterTest, HandsTheCallbackTheRecordAndReturnsItsResult) {
  // The parameter count decides what is read. In the third row it is 1, so the kind is taken but
  // the address 0x1234 is ignored and reported as 0; in the fourth it is 0, and both stay 0 though
  // the slots are filled. The second row's flag makes continuable 0.
  const struct {
    ULONG flags;
    ULONG parameters;
    ULONG_PTR kind;
    ULONG_PTR address;
    int result;
    uint8_t continuable;
    uint8_t write;
    uint32_t dataAddress;
  } rows[] = {{0, 2, 1, 0, 1, 1, 1, 0},
              {EXCEPTION_NONCONTINUABLE, 2, 0, 0x1234, 0, 0, 0, 0x1234},
              {0, 1, 1, 0x1234, 1, 1, 1, 0},
              {0, 0, 1, 0x1234, 0, 1, 0, 0}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXCEPTION_POINTERS pointers = Pointers(0xC0000005);
    record_.ExceptionFlags = rows[i].flags;
    record_.NumberParameters = rows[i].parameters;
    record_.ExceptionInformation[0] = rows[i].kind;
    record_.ExceptionInformation[1] = rows[i].address;
    observed.result = rows[i].result;
    EXPECT_EQ(CrashFilter(&pointers), rows[i].result) << "row " << i;
    EXPECT_EQ(observed.info.code, 0xC0000005u) << "row " << i;
    EXPECT_EQ(observed.info.address, 0x00405678u) << "row " << i;
    EXPECT_EQ(observed.info.continuable, rows[i].continuable) << "row " << i;
    EXPECT_EQ(observed.info.writeAccess, rows[i].write) << "row " << i;
    EXPECT_EQ(observed.info.dataAddress, rows[i].dataAddress) << "row " << i;
    EXPECT_EQ(observed.info.context.Eax, 0xA5A5A5A5u) << "row " << i;
    EXPECT_EQ(observed.info.text, nullptr) << "row " << i;
  }
  EXPECT_EQ(observed.calls, int(std::size(rows)));
  // The value kept is that of the latest callback, here the 0 of the last row.
  EXPECT_EQ(LastCrashCallbackResult(), 0);
}

// A crash inside the report gets the system's handling, and no second report.
TEST_F(CrashFilterTest, OneReportAtATime) {
  EXCEPTION_POINTERS pointers = Pointers(0xC0000094);
  EXCEPTION_POINTERS inner = pointers;
  observed.nestedPointers = &inner;
  EXPECT_EQ(CrashFilter(&pointers), 1);
  EXPECT_EQ(observed.nested, EXCEPTION_CONTINUE_SEARCH);
  EXPECT_EQ(observed.calls, 1);
  // Left set, it would make the next callback enter the filter a second time.
  observed.nestedPointers = nullptr;
  EXPECT_EQ(CrashFilter(&pointers), 1) << "the next report runs again";
  EXPECT_EQ(observed.calls, 2);
}

TEST_F(CrashFilterTest, ExemptThreadEndsWithoutReportAndNoCallbackLeavesItToTheSystem) {
  EXCEPTION_POINTERS pointers = Pointers(0xC0000005);
  CrashExemptThreads().Add(GetCurrentThreadId());
  // This equals the callback's default result of 1, so only the call count below shows that the
  // callback was not run.
  EXPECT_EQ(CrashFilter(&pointers), EXCEPTION_EXECUTE_HANDLER);
  // The exempt list outlives the fixture; a thread left in it would get no reports in later tests.
  CrashExemptThreads().Remove(GetCurrentThreadId());
  EXPECT_EQ(observed.calls, 0);
  InstallCrashHandler(nullptr);
  EXPECT_EQ(CrashFilter(&pointers), EXCEPTION_CONTINUE_SEARCH);
  EXPECT_EQ(observed.calls, 0);
}

TEST_F(CrashFilterTest, InstallsTheProcessFilter) {
  // Setting a filter returns the one before it, so setting the same one again reveals what SetUp
  // had installed.
  EXPECT_EQ(SetUnhandledExceptionFilter(TopLevelExceptionFilter), TopLevelExceptionFilter);
}

}  // namespace
