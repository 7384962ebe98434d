// The network on urlmon under Wine: the binding-status adapter's slots, and (with the loopback
// fixture server started beside the test, PIXORIA_FIXTURE_PORT) streams and file downloads.
#include <winsock2.h>
// windows.h after winsock2.h, which it would otherwise replace with the older winsock.h.
#include <windows.h>
// The Windows headers below need windows.h before them.
#include <gtest/gtest.h>
#include <urlmon.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bind_status_adapter.h"
#include "pixoria/platform/url.h"
#include "pixoria/product.h"
#include "support/test_images.h"
#include "transfer_error.h"
#include "url_limits.h"

namespace pixoria::test {
namespace {

namespace pf = platform;

struct Progress {
  std::uint32_t progress;
  std::uint32_t progressMax;
  std::uint32_t status;
  std::string text;
};

class RecordingCallback : public pf::BindStatusCallback {
 public:
  pf::HResult onProgress(std::uint32_t progress, std::uint32_t progressMax,
                         std::uint32_t statusCode, std::string_view statusText) override {
    reports.push_back({progress, progressMax, statusCode, std::string(statusText)});
    return pf::kAbort;  // ignored: a download is never cancelled from here
  }
  bool saw(std::uint32_t status) const {
    return std::any_of(reports.begin(), reports.end(),
                       [&](const Progress& report) { return report.status == status; });
  }
  std::vector<Progress> reports;
};

TEST(BindStatusAdapterTest, EverySlotAnswersAsTheTableSays) {
  RecordingCallback callback;
  platform::win32::BindStatusAdapter adapter(&callback, platform::win32::kDownloadBodyCap);
  IBindStatusCallback* com = &adapter;

  void* out = nullptr;
  EXPECT_EQ(com->QueryInterface(IID_IBindStatusCallback, &out), S_OK);
  EXPECT_EQ(out, static_cast<void*>(com));
  out = nullptr;
  EXPECT_EQ(com->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<void*>(com));
  int sentinel = 0;
  out = &sentinel;
  EXPECT_EQ(com->QueryInterface(IID_IStream, &out), E_NOINTERFACE);
  EXPECT_EQ(out, &sentinel) << "a refused interface leaves the out parameter";
  EXPECT_EQ(com->QueryInterface(IID_IHttpNegotiate, &out), E_NOINTERFACE);

  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(com->AddRef(), 2u);
    EXPECT_EQ(com->Release(), 1u);
  }

  LONG priority = 0;
  DWORD flags = 0;
  BINDINFO info{};
  EXPECT_EQ(com->OnStartBinding(0, nullptr), E_NOTIMPL);
  EXPECT_EQ(com->GetPriority(&priority), E_NOTIMPL);
  EXPECT_EQ(com->OnLowResource(0), E_NOTIMPL);
  EXPECT_EQ(com->OnStopBinding(S_OK, nullptr), E_NOTIMPL);
  EXPECT_EQ(com->GetBindInfo(&flags, &info), E_NOTIMPL);
  EXPECT_EQ(com->OnDataAvailable(0, 0, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(com->OnObjectAvailable(IID_IUnknown, nullptr), E_NOTIMPL);

  // OnProgress forwards, the text in UTF-8, and answers S_OK whatever the program returned.
  EXPECT_EQ(com->OnProgress(10, 20, 5, L"C:\\Bilder\\\u00FC.jpg"), S_OK);
  EXPECT_EQ(com->OnProgress(20, 20, 6, nullptr), S_OK);
  ASSERT_EQ(callback.reports.size(), 2u);
  EXPECT_EQ(callback.reports[0].progress, 10u);
  EXPECT_EQ(callback.reports[0].progressMax, 20u);
  EXPECT_EQ(callback.reports[0].status, 5u);
  EXPECT_EQ(callback.reports[0].text, "C:\\Bilder\\\xC3\xBC.jpg");
  EXPECT_EQ(callback.reports[1].text, "");
}

// The host decides whether a failure to connect may be the machine being offline.
TEST(TransferErrorTest, TheHostOfAnAddressIsFoundWithoutPortOrUser) {
  const struct {
    const char* url;
    const char* host;
  } cases[] = {
      {"http://127.0.0.1:8080/x.jpg", "127.0.0.1"},
      {"https://www.bing.com/HPImageArchive.aspx?format=xml", "www.bing.com"},
      {"http://user:secret@example.org/", "example.org"},
      {"http://[::1]:80/feed", "[::1]"},
      {"https://localhost", "localhost"},
      {"http://host.example#part", "host.example"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::win32::hostOf(c.url), c.host) << c.url;
  }
}

// The tests against the fixture server, which the build starts on the Linux side.
class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* port = std::getenv("PIXORIA_FIXTURE_PORT");
    if (port == nullptr || *port == '\0') {
      GTEST_SKIP() << "PIXORIA_FIXTURE_PORT is not set (run through with_fixture_server.sh)";
    }
    origin = std::string("http://127.0.0.1:") + port;
    serverPort = static_cast<u_short>(std::atoi(port));
    folder = makeTemporaryFolder();
    ASSERT_FALSE(folder.empty());
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  }
  void TearDown() override {
    if (!folder.empty()) {
      removeFolder(folder);
      CoUninitialize();
    }
  }
  std::vector<std::string> folderNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  std::string origin;
  u_short serverPort = 0;
  std::string folder;
};

// Asks the fixture server for the next piece of a paced body (/release/<gate>), on a socket of its
// own: the progress report that asks runs inside urlmon's download.
void releaseNextPiece(u_short port, const std::string& gate) {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET connection = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET /release/" + gate + " HTTP/1.0\r\n\r\n";
    send(connection, request.data(), static_cast<int>(request.size()), 0);
    char answer[256];
    while (recv(connection, answer, sizeof answer, 0) > 0) {
    }
  }
  closesocket(connection);
  WSACleanup();
}

// Records the reports and, at the start of the data and at each piece after it, lets the server
// send the next piece of a paced body. urlmon reports a notification of data that is neither the
// first nor the last as "downloading"; a body that had arrived whole by the time urlmon first
// looked (a loaded machine) was reported only as its start and its end. Paced, every piece
// arrives after the report of the one before it, whatever the load.
class PacingCallback : public RecordingCallback {
 public:
  PacingCallback(u_short port, std::string gate) : port_(port), gate_(std::move(gate)) {}
  pf::HResult onProgress(std::uint32_t progress, std::uint32_t progressMax,
                         std::uint32_t statusCode, std::string_view statusText) override {
    const pf::HResult result =
        RecordingCallback::onProgress(progress, progressMax, statusCode, statusText);
    if (statusCode == pf::kBindStatusBeginDownloadData ||
        statusCode == pf::kBindStatusDownloadingData) {
      releaseNextPiece(port_, gate_);
    }
    return result;
  }

 private:
  u_short port_;
  std::string gate_;
};

// The server's bodies: byte i is i % 256.
bool isPattern(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) != i % 256) {
      return false;
    }
  }
  return true;
}

TEST_F(LoopbackTest, ABlockingStreamDeliversTheBodyInChunks) {
  std::unique_ptr<pf::Stream> stream;
  ASSERT_EQ(pf::urlOpenBlockingStream(origin + "/bytes/200000", stream), pf::kOk);
  ASSERT_NE(stream, nullptr);
  std::string body;
  std::vector<char> chunk(1024);
  int reads = 0;
  std::uint32_t count = 0;
  do {
    stream->read(chunk.data(), 1024, count);
    ASSERT_LE(count, 1024u);
    body.append(chunk.data(), count);
    ++reads;
  } while (count != 0 && reads < 100000);
  EXPECT_EQ(body.size(), 200000u);
  EXPECT_TRUE(isPattern(body));
  EXPECT_GT(reads, 195);

  EXPECT_TRUE(pf::failed(pf::urlOpenBlockingStream("file:///C:/windows/win.ini", stream)));
}

TEST_F(LoopbackTest, ADownloadReportsDataAndItsEndAndReplacesTheFile) {
  const std::string target = folder + "\\temp_image.jpg";
  ASSERT_TRUE(writeFileBytes(target, "old"));
  PacingCallback callback(serverPort, "data-and-end");
  EXPECT_EQ(
      pf::urlDownloadToFile(origin + "/paced/300000?pieces=3&gate=data-and-end", target, &callback),
      pf::kOk);
  const std::string body = readFileBytes(target);
  EXPECT_EQ(body.size(), 300000u);
  EXPECT_TRUE(isPattern(body));
  EXPECT_TRUE(callback.saw(pf::kBindStatusDownloadingData));
  EXPECT_TRUE(callback.saw(pf::kBindStatusEndDownloadData));
  EXPECT_EQ(folderNames(), std::vector<std::string>{"temp_image.jpg"});
}

// Paced, so that the body passes its cap in a report of its own before it ends.
TEST_F(LoopbackTest, ABodyPastItsCapIsAbortedWhileProgressStillAnswersOk) {
  PacingCallback callback(serverPort, "past-the-cap");
  platform::win32::BindStatusAdapter adapter(&callback, 100000);
  const std::wstring url =
      std::filesystem::path(origin + "/paced/300000?pieces=3&gate=past-the-cap").wstring();
  const std::wstring target = std::filesystem::path(folder + "\\big.bin").wstring();
  EXPECT_NE(URLDownloadToFileW(nullptr, url.c_str(), target.c_str(), 0, &adapter), S_OK);
  EXPECT_TRUE(callback.saw(pf::kBindStatusDownloadingData));
  EXPECT_TRUE(adapter.capExceeded()) << "the abort is told apart from a stall (tooLarge)";
}

// The loopback run shortens the stall timeout to 2 s (PIXORIA_TEST_STALL_SECONDS).
TEST_F(LoopbackTest, AServerThatStopsSendingIsGivenUp) {
  const std::string target = folder + "\\temp_image.jpg";
  const ULONGLONG start = GetTickCount64();
  EXPECT_TRUE(pf::failed(pf::urlDownloadToFile(origin + "/stall-after/1000", target, nullptr)));
  EXPECT_LT(GetTickCount64() - start, 15000u);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(pf::lastTransferError().kind, pf::TransferFailure::timedOut);
}

// 20 KB at 2 KiB/s never stalls for 2 s, yet takes ten: the loopback run's 3 s deadline
// (PIXORIA_TEST_DEADLINE_SECONDS) ends a download first.
TEST_F(LoopbackTest, ADownloadThatTricklesIsGivenUpAtTheDeadline) {
  const std::string target = folder + "\\temp_image.jpg";
  const ULONGLONG start = GetTickCount64();
  EXPECT_TRUE(
      pf::failed(pf::urlDownloadToFile(origin + "/trickle/20480?rate=2048", target, nullptr)));
  EXPECT_LT(GetTickCount64() - start, 7000u);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(pf::lastTransferError().kind, pf::TransferFailure::timedOut);
}

TEST_F(LoopbackTest, AConnectionClosedBeforeTheAnnouncedLengthIsAFailure) {
  const std::string target = folder + "\\temp_image.jpg";
  EXPECT_TRUE(pf::failed(pf::urlDownloadToFile(origin + "/close-after/1000", target, nullptr)));
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(LoopbackTest, AnErrorStatusOrNoServerIsAFailureThatLeavesTheFileWhole) {
  const std::string target = folder + "\\temp_image.jpg";
  ASSERT_TRUE(writeFileBytes(target, "old"));
  RecordingCallback callback;
  EXPECT_TRUE(pf::failed(pf::urlDownloadToFile(origin + "/status/404", target, &callback)));
  EXPECT_TRUE(pf::failed(pf::urlDownloadToFile("http://127.0.0.1:1/x.jpg", target, nullptr)));
  EXPECT_EQ(readFileBytes(target), "old");
  EXPECT_EQ(folderNames(), std::vector<std::string>{"temp_image.jpg"});
}

// What the last transfer of this thread said, after a download and after a stream.
struct TransferCase {
  const char* path;  // on the fixture server, or a whole address
  pf::TransferFailure kind;
  std::uint32_t httpStatus;
};

TEST_F(LoopbackTest, TheLastTransferErrorSaysWhyADownloadFailedAndClearsOnSuccess) {
  const std::string target = folder + "\\temp_image.jpg";
  const TransferCase cases[] = {
      {"/status/503", pf::TransferFailure::httpStatus, 503},
      {"/bytes/1000", pf::TransferFailure::none, 0},
      {"/status/404", pf::TransferFailure::httpStatus, 404},
      {"http://127.0.0.1:1/x.jpg", pf::TransferFailure::connectionRefused, 0},
      {"/close-after/1000", pf::TransferFailure::other, 0},
      {"/bytes/10", pf::TransferFailure::none, 0},
  };
  for (const TransferCase& c : cases) {
    const std::string url = c.path[0] == '/' ? origin + c.path : c.path;
    const pf::HResult result = pf::urlDownloadToFile(url, target, nullptr);
    const pf::TransferError error = pf::lastTransferError();
    EXPECT_EQ(error.kind, c.kind) << c.path << " (result " << std::hex << result << ")";
    EXPECT_EQ(error.httpStatus, c.httpStatus) << c.path;
  }

  // The record is the thread's own: a failure elsewhere leaves this one as it was.
  std::thread([&] { pf::urlDownloadToFile(origin + "/status/500", target, nullptr); }).join();
  EXPECT_EQ(pf::lastTransferError().kind, pf::TransferFailure::none);
}

TEST_F(LoopbackTest, TheLastTransferErrorSaysWhyAStreamFailed) {
  const TransferCase cases[] = {
      {"http://127.0.0.1:1/feed.xml", pf::TransferFailure::connectionRefused, 0},
      {"/bytes/1000", pf::TransferFailure::none, 0},
      {"file:///C:/windows/win.ini", pf::TransferFailure::other, 0},
  };
  for (const TransferCase& c : cases) {
    std::unique_ptr<pf::Stream> stream;
    const pf::HResult result =
        pf::urlOpenBlockingStream(c.path[0] == '/' ? origin + c.path : c.path, stream);
    EXPECT_EQ(pf::lastTransferError().kind, c.kind)
        << c.path << " (result " << std::hex << result << ")";
  }
}

// Every request, stream or download, names the product (the server writes down each one's).
TEST_F(LoopbackTest, EveryRequestSendsTheProductsUserAgent) {
  const char* log = std::getenv("PIXORIA_FIXTURE_AGENT_LOG");
  ASSERT_NE(log, nullptr) << "run through with_fixture_server.sh";
  std::unique_ptr<pf::Stream> stream;
  ASSERT_EQ(pf::urlOpenBlockingStream(origin + "/bytes/100", stream), pf::kOk);
  ASSERT_EQ(pf::urlDownloadToFile(origin + "/bytes/100", folder + "\\a.bin", nullptr), pf::kOk);

  std::istringstream lines(readFileBytes(std::string("Z:") + log));
  std::vector<std::string> agents;
  for (std::string line; std::getline(lines, line);) {
    agents.push_back(line);
  }
  ASSERT_GE(agents.size(), 2u);
  // This test's own two requests came last.
  EXPECT_EQ(agents[agents.size() - 2], userAgent());
  EXPECT_EQ(agents.back(), userAgent());
  for (const std::string& agent : agents) {
    // The pacing tests release their pieces with bare requests of their own, without a name.
    if (!agent.empty()) {
      EXPECT_EQ(agent, userAgent());
    }
  }
}

}  // namespace
}  // namespace pixoria::test
