// The thumbnailer is run as a file manager's thumbnail service runs it: the
// entry's Exec line with %s %i %o substituted, as a child process.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QSize>

#include <QBuffer>
#include <QImageWriter>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CoverThumbnail.h"
#include "ImageFileFixtures/ImageFileFixtures.h"

namespace fs = std::filesystem;
using namespace pelora::thumbnailer;

namespace {

// What run() reports about one finished child. An exitCode of -1 means no exit status was
// obtained: the pipe could not be made, or a signal ended the child, as the alarm does after 20
// seconds. A hang therefore never looks like one of the expected statuses 0, 1 or 2.
struct ChildRun {
  int exitCode = -1;
  std::string err;
  long peakKilobytes = 0;  // the child's largest resident set
};

// Runs `program` with `arguments` (no shell), capturing stderr.
ChildRun run(const std::vector<std::string>& arguments) {
  // Only stderr goes through this pipe; the child's stdout stays the test program's own.
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    // A child that hangs is ended, and fails the test, instead of holding the run.
    ::alarm(20);
    ::dup2(pipeEnds[1], 2);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    // execv wants a null-terminated array of mutable pointers. They point into `arguments`, which
    // stays alive in the forked copy until the program is replaced. execv does not search PATH, so
    // the first argument must be a path.
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  ChildRun result;
  std::array<char, 512> buffer{};
  // Read to end of file before waiting: a child that filled the pipe while the parent sat in wait4
  // would block for good. End of file comes only once all write ends are closed, which is why the
  // parent has already closed its own.
  ssize_t n;
  while ((n = ::read(pipeEnds[0], buffer.data(), buffer.size())) > 0) result.err.append(buffer.data(), n);
  ::close(pipeEnds[0]);
  int status = 0;
  // wait4 gives the usage of this one child. getrusage with RUSAGE_CHILDREN would give the largest
  // of all children waited for so far, and an earlier run could spoil a later memory check.
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  // A failed execv shows up here as 127, from the child's _exit.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.peakKilobytes = usage.ru_maxrss;
  return result;
}

// The entry's Exec line, with its placeholders filled in as the service does.
std::vector<std::string> execLine(const std::string& size, const std::string& input,
                                  const std::string& output) {
  // The entry is read from the source tree, so a change to its Exec line is exercised by the tests
  // that go through here.
  std::ifstream entry(std::string(PELORA_THUMBNAILER_SOURCE) + "/app/PeloraThumbnailer/pelora.thumbnailer");
  std::string line;
  std::vector<std::string> words;
  while (std::getline(entry, line)) {
    // The search is anchored at position 0, so a line such as "TryExec=..." is passed over;
    // substr(5) then drops the five characters of "Exec=".
    if (line.rfind("Exec=", 0) != 0) continue;
    // The line is split at white space before anything is substituted, so a path holding a space
    // stays one argument.
    std::istringstream split(line.substr(5));
    for (std::string word; split >> word;) {
      // Only a word that is wholly a placeholder is replaced. The bare program name becomes the
      // path of the built binary, because execv would not look it up.
      if (word == "%s") word = size;
      else if (word == "%i") word = input;
      else if (word == "%o") word = output;
      else if (word == "pelora-thumbnailer") word = PELORA_THUMBNAILER;
      words.push_back(word);
    }
  }
  return words;
}

// Gives each test a folder of its own under the temporary directory. The process id and the test's
// name in the path keep test programs running side by side apart.
class Thumbnailer : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("pelora-thumbnailer-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by an interrupted run may carry the same name.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    // Entries can only be removed from a folder its owner may write and search, so those rights
    // are added back first. This touches the folder itself, not what lies below it.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(folder);
  }

  // A package as the application keeps it, its cover a flat red picture.
  fs::path package(const std::string& name, int width, int height) {
    const fs::path p = makePackage(name);
    QImage cover(width, height, QImage::Format_RGB32);
    cover.fill(QColor(255, 0, 0));
    EXPECT_TRUE(cover.save(QString::fromStdString((p / "Project.jpg").string()), "JPEG", 95));
    return p;
  }
  // Makes a package without a cover, so that a test can leave it missing or put its own
  // Project.jpg there. The unnamed streams close at the end of their statements, so both files are
  // complete on return.
  fs::path makePackage(const std::string& name) {
    const fs::path p = folder / name;
    fs::create_directories(p);
    std::ofstream(p / "Project.json") << "{}";
    std::ofstream(p / "Project.sqlite");
    return p;
  }

  fs::path folder;
};

// A file that is missing or cannot be decoded gives a null image of size 0 × 0, which fails the
// size comparisons.
QImage load(const fs::path& path) { return QImage(QString::fromStdString(path.string())); }

}  // namespace

TEST_F(Thumbnailer, SizesFollowTheLongerSideAndNeverEnlarge) {
  struct Case {
    int width, height;
    const char* size;
    QSize expected;
  };
  // The longer side is brought down to the requested size and the other follows: 1000 × 3000 at
  // 1280 gives 1000 · 1280 / 3000 = 426.67, rounded to 427. At 1280 an 800 × 600 cover keeps its
  // size.
  const Case cases[] = {
      {4000, 3000, "1280", {1280, 960}}, {1000, 3000, "1280", {427, 1280}},
      {800, 600, "1280", {800, 600}},    {1280, 1280, "1280", {1280, 1280}},
      {4000, 3000, "256", {256, 192}},
  };
  for (const auto& c : cases) {
    const auto p = package("Trip.peloraproject", c.width, c.height);
    // The same output is written over in each round. Neighbouring cases expect different sizes, so
    // a picture left from the round before would be noticed.
    const auto out = folder / "out.png";
    const ChildRun r = run(execLine(c.size, p.string(), out.string()));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(load(out).size(), c.expected) << c.width << "x" << c.height << " at " << c.size;
  }
}

TEST_F(Thumbnailer, ThePictureFillsTheMarginRectangleOnABlackPanelWithTransparentCorners) {
  const auto p = package("Trip.peloraproject", 4000, 3000);
  const auto out = folder / "out.png";
  ASSERT_EQ(run(execLine("400", p.string(), out.string())).exitCode, 0);
  const QImage image = load(out).convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(image.size(), QSize(400, 300));
  // The thresholds leave room for JPEG loss and resampling, while the alpha must be exactly
  // opaque.
  const auto isRed = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60 && c.alpha() == 255;
  };
  // Alpha is checked too, since a fully transparent pixel can also read as black.
  const auto isBlack = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.red() < 10 && c.green() < 10 && c.blue() < 10 && c.alpha() == 255;
  };
  // Picture at (20, 15)–(380, 285): one pixel inside and outside each edge.
  EXPECT_TRUE(isRed(21, 150));
  // The samples skip the pixel touching each edge, where picture and panel may blend. On the left,
  // 20 is the first column inside and 19 the last outside, so 21 and 18 are read; on the right,
  // 378 and 381 leave out 379 and 380.
  EXPECT_TRUE(isBlack(18, 150));
  EXPECT_TRUE(isRed(378, 150));
  EXPECT_TRUE(isBlack(381, 150));
  EXPECT_TRUE(isRed(200, 16));
  EXPECT_TRUE(isBlack(200, 13));
  EXPECT_TRUE(isRed(200, 283));
  EXPECT_TRUE(isBlack(200, 286));
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(image.pixelColor(399, 299).alpha(), 0);
}

TEST(ThumbnailDrawing, TheCoverIsFittedAndCentredInsideTheMargin) {
  struct Case {
    int width, height;
    Rect expected;
  };
  // The 400 × 300 canvas leaves 360 × 270 inside its margin. For 3000 × 4000 the scale is the
  // smaller of 360 / 3000 = 0.12 and 270 / 4000 = 0.0675, giving 202.5 × 270 and a left edge at
  // (400 - 202.5) / 2 = 98.75.
  const Case cases[] = {
      {4000, 3000, {20, 15, 360, 270}},
      {3000, 4000, {98.75, 15, 202.5, 270}},
      {1000, 1000, {65, 15, 270, 270}},
  };
  for (const auto& c : cases) {
    const Rect r = coverRect(400, 300, c.width, c.height);
    EXPECT_NEAR(r.x, c.expected.x, 1e-9);
    EXPECT_NEAR(r.y, c.expected.y, 1e-9);
    EXPECT_NEAR(r.width, c.expected.width, 1e-9);
    EXPECT_NEAR(r.height, c.expected.height, 1e-9);

    // A tenth of the size keeps the proportions, so drawCover has to fill the same rectangle that
    // coverRect gave for the full size. The 100 × 100 cover is drawn enlarged on the way.
    Pixels cover(c.width / 10, c.height / 10, 3);
    std::fill(cover.bytes.begin(), cover.bytes.end(), 255);
    Pixels canvas(400, 300, 4);
    drawCover(canvas, cover, cornerRadius(400));
    // The casts cut off fractions. With a left edge at 98.75 the samples fall on columns 99 and
    // 97, passing over column 98, which the cover only partly fills.
    const auto white = [&](double x, double y) {
      return canvas.at(static_cast<int>(x), static_cast<int>(y))[0] > 200;
    };
    // Sampled one pixel inside and outside each edge.
    const double midX = r.x + r.width / 2, midY = r.y + r.height / 2;
    const double right = r.x + r.width, bottom = r.y + r.height;
    EXPECT_TRUE(white(r.x + 1, midY));
    EXPECT_FALSE(white(r.x - 1, midY));
    EXPECT_TRUE(white(right - 1, midY));
    EXPECT_FALSE(white(right + 1, midY));
    EXPECT_TRUE(white(midX, r.y + 1));
    EXPECT_FALSE(white(midX, r.y - 1));
    EXPECT_TRUE(white(midX, bottom - 1));
    EXPECT_FALSE(white(midX, bottom + 1));
    EXPECT_EQ(canvas.at(0, 0)[3], 0);
    // Away from the corners the opaque panel reaches the canvas's side.
    EXPECT_EQ(canvas.at(1, 150)[3], 255);
  }
}

TEST(ThumbnailDrawing, ACoverWithoutAreaLeavesTheBlackPanelAlone) {
  Pixels canvas(64, 48, 4);
  drawCover(canvas, Pixels(), cornerRadius(64));
  const std::uint8_t* middle = canvas.at(32, 24);
  // The bytes are unsigned, so a sum of zero means that all three channels are zero.
  EXPECT_EQ(middle[0] + middle[1] + middle[2], 0);
  EXPECT_EQ(middle[3], 255);
  EXPECT_EQ(canvas.at(0, 0)[3], 0);
  EXPECT_EQ(canvas.at(63, 47)[3], 0);
  // A cover of zero width must give an empty rectangle, not a division by zero.
  EXPECT_TRUE(coverRect(64, 48, 0, 100).empty());
}

TEST(ThumbnailDrawing, AnAreaAveragedCoverKeepsItsMeanColour) {
  // A fine checkerboard shrunk to a few pixels reads as its mean grey, not
  // as whichever squares a point sampler would hit.
  Pixels cover(360, 270, 3);
  // The cover takes 36 × 27 pixels of the 40 × 30 canvas, so each drawn pixel averages 10 × 10
  // squares, half of them white: 127.5, hence 128 within 2.
  for (int y = 0; y < cover.height; ++y)
    for (int x = 0; x < cover.width; ++x) std::fill_n(cover.at(x, y), 3, (x + y) % 2 ? 255 : 0);
  Pixels canvas(40, 30, 4);
  drawCover(canvas, cover, cornerRadius(40));
  const std::uint8_t* inside = canvas.at(20, 15);
  EXPECT_NEAR(inside[0], 128, 2);
}

TEST_F(Thumbnailer, TheFilesOrientationIsApplied) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const auto p = makePackage("Turned" + std::to_string(orientation) + ".peloraproject");
    pelora::testing::JPEGFixture fixture;
    fixture.width = 300;
    fixture.height = 200;
    fixture.orientation = orientation;
    pelora::testing::writeJPEG(p / "Project.jpg", fixture);
    const auto out = folder / "out.png";
    ASSERT_EQ(run(execLine("1280", p.string(), out.string())).exitCode, 0);
    // Orientations 5 to 8 swap width and height. At 1280 the 300 × 200 picture is not scaled, so
    // the output size shows the swap directly.
    EXPECT_EQ(load(out).size(), orientation >= 5 ? QSize(200, 300) : QSize(300, 200)) << orientation;
  }
}

// A CMYK cover (stored inverted, as YCCK) shows its inks' light, by the
// rule the image readers follow.
TEST_F(Thumbnailer, ACMYKCoverShowsItsColours) {
  const auto p = makePackage("Inks.peloraproject");
  pelora::testing::JPEGFixture fixture{.width = 300, .height = 200, .red = 200, .green = 100, .blue = 50};
  fixture.cmyk = true;
  pelora::testing::writeJPEG(p / "Project.jpg", fixture);
  const auto out = folder / "out.png";
  ASSERT_EQ(run(execLine("1280", p.string(), out.string())).exitCode, 0);
  // The centre lies well inside the margin, and the picture is not scaled at 1280. The tolerance
  // of 2 covers rounding in the JPEG and colour conversions.
  const QColor centre = load(out).pixelColor(150, 100);
  EXPECT_NEAR(centre.red(), 200, 2);
  EXPECT_NEAR(centre.green(), 100, 2);
  EXPECT_NEAR(centre.blue(), 50, 2);
}

TEST_F(Thumbnailer, AFileURIWithAnEscapedSpaceNamesThePackage) {
  package("My Trip.peloraproject", 400, 300);
  const auto out = folder / "out.png";
  const std::string uri = "file://" + folder.string() + "/My%20Trip.peloraproject";
  const ChildRun r = run(execLine("256", uri, out.string()));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(load(out).size(), QSize(256, 192));
}

TEST_F(Thumbnailer, UnreadableCoversFailWithOneLineAndNoOutput) {
  const auto missing = makePackage("Missing.peloraproject");
  const auto text = makePackage("Text.peloraproject");
  std::ofstream(text / "Project.jpg") << "not a picture";
  const auto notFolder = folder / "plain.peloraproject";
  std::ofstream(notFolder) << "x";
  // Three different failures: no cover at all, a cover that is no JPEG, and an input that is a
  // plain file instead of a folder.
  for (const auto& input : {missing, text, notFolder}) {
    const auto out = folder / "out.png";
    const ChildRun r = run(execLine("256", input.string(), out.string()));
    EXPECT_EQ(r.exitCode, 1) << input;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(out)) << input;
  }
  // Looks for any name beginning with "out.png", so a leftover with a suffix added to the output's
  // name is caught as well.
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().rfind("out.png", 0), std::string::npos) << entry.path();
  }
}

// A cover that is no regular file fails at once with the one line, whatever
// it is: a FIFO nobody writes to, a socket, a link to an endless device.
TEST_F(Thumbnailer, ACoverThatIsNoRegularFileFailsAtOnce) {
  // Opening a FIFO for reading normally blocks until a writer comes, and reading /dev/zero never
  // ends. A thumbnailer caught by either would be stopped by the alarm and give -1, not 1.
  const auto fifo = makePackage("Fifo.peloraproject");
  ASSERT_EQ(::mkfifo((fifo / "Project.jpg").c_str(), 0600), 0);
  const auto device = makePackage("Zero.peloraproject");
  fs::create_symlink("/dev/zero", device / "Project.jpg");
  const auto socketPackage = makePackage("Socket.peloraproject");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Bound by a name relative to its folder: a socket's address holds at most
  // 107 bytes, fewer than the test folder's path may take.
  std::strncpy(address.sun_path, "Project.jpg", sizeof address.sun_path - 1);
  // The working directory belongs to the whole process. It is put back before the assertion on
  // `bound`, so a failed bind cannot leave later tests inside a folder that TearDown removes.
  const fs::path previous = fs::current_path();
  fs::current_path(socketPackage);
  const int bound = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  fs::current_path(previous);
  ASSERT_EQ(bound, 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  for (const auto& input : {fifo, device, socketPackage}) {
    const auto out = folder / "out.png";
    const ChildRun r = run(execLine("256", input.string(), out.string()));
    EXPECT_EQ(r.exitCode, 1) << input;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("cannot read the cover"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out)) << input;
  }
  ::close(listener);
}

namespace {

// A small JPEG whose frame header claims `width` × `height`: its few bytes of
// data end long before such a picture would.
QByteArray claimingJPEG(int width, int height, bool progressive) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(QColor(0, 0, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image));
  // The frame marker is FF C0 for baseline and FF C2 for progressive. The casts matter because
  // QByteArray holds char: where char is signed, its byte FF compares as -1, not as 255.
  const char frame = progressive ? char(0xC2) : char(0xC0);
  // Starts after the two-byte start-of-image marker; the bound keeps the last patched byte, i + 8,
  // inside the array.
  for (int i = 2; i + 8 < bytes.size(); ++i) {
    if (bytes[i] != char(0xFF) || bytes[i + 1] != frame) continue;
    // FF Cx, length (2), precision (1), height (2), width (2).
    bytes[i + 5] = char(height >> 8);
    // Sizes are stored high byte first in 16 bits: 16000 is 0x3E80, written as 3E 80. A claimed
    // side can thus be at most 65535.
    bytes[i + 6] = char(height & 0xFF);
    bytes[i + 7] = char(width >> 8);
    bytes[i + 8] = char(width & 0xFF);
    return bytes;
  }
  ADD_FAILURE() << "no frame header";
  return bytes;
}

}  // namespace

// The cost of a cover follows its real size, not what its header claims: a
// baseline picture claiming 65500 × 65500 is reduced while it is read, and a
// progressive one, which would need every coefficient of the claimed
// picture at once, is refused before anything is held. Neither process
// grows anywhere near such a picture's size.
TEST_F(Thumbnailer, AHeaderClaimingAHugePictureCostsLittle) {
  const auto huge = makePackage("Huge.peloraproject");
  {
    const QByteArray bytes = claimingJPEG(65500, 65500, false);
    std::ofstream(huge / "Project.jpg", std::ios::binary).write(bytes.data(), bytes.size());
  }
  const auto out = folder / "huge.png";
  const ChildRun baseline = run(execLine("256", huge.string(), out.string()));
  EXPECT_EQ(baseline.exitCode, 0) << baseline.err;
  EXPECT_EQ(load(out).size(), QSize(256, 256));
  // The limit is 100 MiB for the whole process. The claimed picture at three bytes a pixel would
  // take about 12.9 GB.
  EXPECT_LT(baseline.peakKilobytes, 100 * 1024);

  const auto progressive = makePackage("Progressive.peloraproject");
  {
    // At two bytes a coefficient, 16000 × 16000 needs 512 MB for the brightness channel alone, so
    // holding the coefficients would break the limit below.
    const QByteArray bytes = claimingJPEG(16000, 16000, true);
    std::ofstream(progressive / "Project.jpg", std::ios::binary).write(bytes.data(), bytes.size());
  }
  // A name of its own, since the baseline run has already written huge.png and the check below
  // needs an output that never existed.
  const auto refusedOut = folder / "progressive.png";
  const ChildRun refused = run(execLine("256", progressive.string(), refusedOut.string()));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("too large"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(refusedOut));
  EXPECT_LT(refused.peakKilobytes, 100 * 1024);
}

TEST_F(Thumbnailer, WrongArgumentsPrintTheUsageAndExitTwo) {
  const auto p = package("Trip.peloraproject", 40, 30);
  const auto out = (folder / "out.png").string();
  // The package is a good one, so the arguments alone cause the failure: none, no output, a size
  // of zero, a negative size, a size with letters after it, and an unknown option. Status 2 sets
  // these apart from the 1 of an unreadable cover.
  const std::vector<std::vector<std::string>> calls = {
      {PELORA_THUMBNAILER},
      {PELORA_THUMBNAILER, "-s", "256", p.string()},
      {PELORA_THUMBNAILER, "-s", "0", p.string(), out},
      {PELORA_THUMBNAILER, "-s", "-3", p.string(), out},
      {PELORA_THUMBNAILER, "-s", "12px", p.string(), out},
      {PELORA_THUMBNAILER, "-x", "256", p.string(), out},
  };
  for (const auto& call : calls) {
    const ChildRun r = run(call);
    EXPECT_EQ(r.exitCode, 2) << call.size();
    EXPECT_NE(r.err.find("usage"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(Thumbnailer, AnOutputThatCannotBeWrittenLeavesNothingBehind) {
  const auto p = package("Trip.peloraproject", 40, 30);
  // The output's folder is a plain file: the temporary file cannot be made.
  const auto plain = folder / "plain";
  std::ofstream(plain) << "x";
  EXPECT_EQ(run(execLine("256", p.string(), (plain / "out.png").string())).exitCode, 1);
  // The output names a folder: the PNG is written beside it but cannot be
  // renamed onto it, and the temporary file goes.
  const auto occupied = folder / "thumbs" / "out.png";
  fs::create_directories(occupied / "inside");
  EXPECT_EQ(run(execLine("256", p.string(), occupied.string())).exitCode, 1);
  // The folder in the output's place must survive with its contents.
  EXPECT_TRUE(fs::is_directory(occupied / "inside"));
  // Exactly one entry, the out.png folder, may remain; a forgotten temporary file would make it
  // two.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "thumbs"), fs::directory_iterator()), 1);
}

TEST_F(Thumbnailer, TheInstalledTreeNamesTheProgramAndMapsTheFolderSuffixToItsType) {
  const auto prefix = folder / "prefix";
  // A shell is used here for the redirection, as run() leaves stdout alone. Single quotes keep
  // paths with spaces whole, and --prefix sends the installed files into the test's own folder.
  const ChildRun install = run({"/bin/sh", "-c",
                           std::string("'") + PELORA_CMAKE + "' --install '" + PELORA_BUILD_DIR +
                               "' --component thumbnailer --prefix '" + prefix.string() +
                               "' >/dev/null"});
  ASSERT_EQ(install.exitCode, 0) << install.err;
  EXPECT_TRUE(fs::exists(prefix / "bin" / "pelora-thumbnailer"));
  EXPECT_TRUE(fs::exists(prefix / "share" / "thumbnailers" / "pelora.thumbnailer"));
  ASSERT_TRUE(fs::exists(prefix / "share" / "mime" / "packages" / "pelora-mime.xml"));
  // The skip comes after the checks of the installed files, so those still count on a machine
  // without the tool.
  if (!fs::exists("/usr/bin/update-mime-database")) {
    GTEST_SKIP() << "update-mime-database is not installed (shared-mime-info)";
  }
  const ChildRun update = run({"/usr/bin/update-mime-database", (prefix / "share" / "mime").string()});
  ASSERT_EQ(update.exitCode, 0) << update.err;
  std::ifstream globs(prefix / "share" / "mime" / "globs2");
  std::stringstream text;
  text << globs.rdbuf();
  // A globs2 line reads weight:type:pattern, for example
  // 50:application/x-pelora-project:*.peloraproject. The search leaves out the weight, so changing
  // it does not fail the test.
  EXPECT_NE(text.str().find("application/x-pelora-project:*.peloraproject"), std::string::npos)
      << text.str();
}
