// The label print job on the stand-in spooler: what reaches the page, the
// log, and release of every handle on every path.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "print_service/printing/image.h"
#include "print_service/printing/image_measure.h"
#include "print_service/printing/print_label.h"
#include "standin/control.h"
#include "standin/control_spooler.h"
#include "support/images.h"
#include "support/test_support.h"

namespace {

using test_support::Cp936;
using test_support::DeclaredGif;
using test_support::DeclaredPng;

void AppendTo(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<char*>(data), static_cast<size_t>(size));
}

// A test picture with distinct colours in every row and column, so a shift
// or a flip by one pixel shows.
std::vector<uint8_t> Pattern(int width, int height, int channels) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * width + x) * channels];
      p[0] = static_cast<uint8_t>(x * 5);
      if (channels >= 3) {
        p[1] = static_cast<uint8_t>(y * 9);
        p[2] = static_cast<uint8_t>((x * 3 + y * 7) & 0xFF);
      }
      if (channels == 4) p[3] = static_cast<uint8_t>((x + y) % 3 == 0 ? 255 : x * 4 + y);
      if (channels == 2) p[1] = static_cast<uint8_t>(y * 10);
    }
  return px;
}

enum class Format { Png, Jpeg, Bmp, PngAlpha, PngOpaqueAlpha };

// The picture's file bytes in `file`, and the colours a one to one print
// must show (ARGB over white paper).
std::vector<uint32_t> MakeImage(Format format, int width, int height, std::string& file) {
  const int channels = format == Format::PngAlpha || format == Format::PngOpaqueAlpha ? 4 : 3;
  std::vector<uint8_t> px = Pattern(width, height, channels);
  if (format == Format::PngOpaqueAlpha)
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  file.clear();
  switch (format) {
    case Format::Png:
    case Format::PngAlpha:
    case Format::PngOpaqueAlpha:
      stbi_write_png_to_func(AppendTo, &file, width, height, channels, px.data(), width * channels);
      break;
    case Format::Jpeg: stbi_write_jpg_to_func(AppendTo, &file, width, height, 3, px.data(), 95); break;
    case Format::Bmp: stbi_write_bmp_to_func(AppendTo, &file, width, height, 3, px.data()); break;
  }
  if (format == Format::Jpeg) {  // lossy: expect what a decoder makes of the file
    int w = 0, h = 0, n = 0;
    stbi_uc* decoded = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()),
                                             static_cast<int>(file.size()), &w, &h, &n, 3);
    px.assign(decoded, decoded + static_cast<size_t>(w) * h * 3);
    stbi_image_free(decoded);
  }
  std::vector<uint32_t> expected;
  for (size_t i = 0; i < px.size(); i += channels) {
    const double a = channels == 4 ? px[i + 3] / 255.0 : 1.0;
    uint32_t argb = 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      const double v = px[i + c] * a + 255.0 * (1.0 - a);
      argb |= static_cast<uint32_t>(std::lround(v)) << (16 - 8 * c);
    }
    expected.push_back(argb);
  }
  return expected;
}

std::string PngBytes(int width, int height) {
  std::string file;
  MakeImage(Format::Png, width, height, file);
  return file;
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
        tolerance)
      return false;
  return true;
}

class PrintLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Reset();
    standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
  }
  void TearDown() override {
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  }
  // Prints the picture `image` (an image file's bytes); returns the log.
  std::string Print(const std::string& name, const std::string& image, int copies = 1) {
    testing::internal::CaptureStdout();
    refusal_ = orvi::PrintLabelImage(name, image, copies);
    return testing::internal::GetCapturedStdout();
  }
  std::optional<orvi::PrintRefusal> refusal_;
};

const std::string kCaps306 =
    Cp936("打印机分辨率: 306x306 DPI\n打印机物理分辨率: 2550x3300 pixels\n");

struct FormatCase {
  Format format;
  short quality;
  int tolerance;  // colour difference allowed: blending rounds once more than the reference
  bool deviceCannotBlend;
  int alphaBlendCalls;
};

TEST_F(PrintLabelTest, EachFormatLandsOnePixelPerDotAtTheTopLeft) {
  const FormatCase cases[] = {
      {Format::Png, 306, 0, false, 0},
      {Format::Bmp, 306, 0, false, 0},
      {Format::Jpeg, 203, 0, false, 0},
      {Format::PngAlpha, 300, 1, false, 1},
      // A driver without blending gets the picture composed over white paper.
      {Format::PngAlpha, 306, 1, true, 1},
      // An alpha channel that is opaque everywhere is copied, not blended.
      {Format::PngOpaqueAlpha, 306, 0, false, 0},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format) * 10 + c.deviceCannotBlend);
    standin::Reset();
    if (c.deviceCannotBlend) standin::FailCall("AlphaBlend", ERROR_NOT_SUPPORTED);
    standin::Queue queue = standin::MakeQueue(L"ORVI", c.quality);
    if (c.quality == 300) queue.caps.logPixelsX = queue.caps.logPixelsY = 306;
    standin::InstallQueue(queue);
    const int width = 48, height = 24;
    std::string image;
    const std::vector<uint32_t> expected = MakeImage(c.format, width, height, image);
    Print("ORVI", image);
    EXPECT_EQ(refusal_, std::nullopt);
    auto jobs = standin::Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].pages.size(), 1u);
    EXPECT_TRUE(jobs[0].ended);
    const standin::Page& page = jobs[0].pages[0];
    ASSERT_GE(page.width, width);
    ASSERT_GE(page.height, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (!Near(page.At(x, y), expected[static_cast<size_t>(y) * width + x], c.tolerance) &&
            ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << page.At(x, y)
                        << " expected " << expected[static_cast<size_t>(y) * width + x];
    for (int x = width; x < page.width; ++x) EXPECT_EQ(page.At(x, 0), 0xFFFFFFFFu);
    EXPECT_EQ(standin::CallCount("AlphaBlend"), c.alphaBlendCalls);
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  }
}

TEST_F(PrintLabelTest, LandscapeLabelPaperOnTheJobAndTheQueueDefaultUnchanged) {
  const DEVMODEW before = standin::FindQueue(L"ORVI")->devmode;
  const std::string log = Print("ORVI", PngBytes(600, 300));
  EXPECT_EQ(log, kCaps306 + "500  250" +
                     Cp936("打印质量设置1: 306\n作业编号：1\n1--位图大小：600 x 300\n"
                           "打印顺利完成了. o(∩_∩)o \n打印质量设置2: 306\n"));
  EXPECT_EQ(refusal_, std::nullopt);
  auto jobs = standin::Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].queue, L"ORVI");
  EXPECT_EQ(jobs[0].docName, L"orvi label");
  EXPECT_EQ(jobs[0].devmode.dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(jobs[0].devmode.dmPaperSize, 0);
  EXPECT_EQ(jobs[0].devmode.dmPaperLength, 500);
  EXPECT_EQ(jobs[0].devmode.dmPaperWidth, 250);
  EXPECT_EQ(jobs[0].devmode.dmPrintQuality, 306);
  const DEVMODEW after = standin::FindQueue(L"ORVI")->devmode;
  EXPECT_EQ(std::memcmp(&before, &after, sizeof(DEVMODEW)), 0);
}

// A queue named in Chinese is reached by the code page 936 bytes GetPrinters
// lists and by the UTF-8 bytes a page sends; other bytes reach nothing.
TEST_F(PrintLabelTest, QueueNamesReachTheirQueueInEitherByteForm) {
  standin::InstallQueue(standin::MakeQueue(L"标签机"));
  const struct {
    std::string name;
    std::wstring queue;  // empty: no queue opens
  } cases[] = {
      {"", L"ORVI"},
      {"ORVI", L"ORVI"},
      {Cp936("标签机"), L"标签机"},
      {"\xE6\xA0\x87\xE7\xAD\xBE\xE6\x9C\xBA", L"标签机"},  // UTF-8
      {"\xE6\x97\xA5", L""},                                   // UTF-8 of a queue that does not exist
      {"\xE6\xA0\x87\xE7\xAD", L""},                          // UTF-8 cut short
      {"orvi", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    standin::Reset();
    standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
    standin::InstallQueue(standin::MakeQueue(L"标签机"));
    const std::string log = Print(c.name, PngBytes(12, 12));
    if (c.queue.empty()) {
      EXPECT_EQ(log, Cp936("无法打开打印机: ") + "1801\n");
      EXPECT_EQ(refusal_, orvi::PrintRefusal::OpenPrinterFailed);
      EXPECT_TRUE(standin::Jobs().empty());
    } else {
      ASSERT_EQ(standin::Jobs().size(), 1u);
      EXPECT_EQ(standin::Jobs()[0].queue, c.queue);
    }
  }
}

struct FailureCase {
  const char* call;
  int skip;
  std::string log;  // the whole log for the 48 x 24 picture at 306 dpi
  orvi::PrintRefusal refusal;
  enum { NoJob, Aborted } job;
};

TEST_F(PrintLabelTest, EveryFailingCallReleasesEverythingAndSendsNoBrokenJob) {
  const std::string applied = kCaps306 + "40  20" + Cp936("打印质量设置1: 306\n");
  const std::string drawn = applied + Cp936("作业编号：1\n1--位图大小：48 x 24\n");
  using R = orvi::PrintRefusal;
  const FailureCase cases[] = {
      {"OpenPrinterW", 0, Cp936("无法打开打印机: ") + "5\n", R::OpenPrinterFailed, FailureCase::NoJob},
      {"DocumentPropertiesW", 0, "Could not read the printer's device mode: size -1\n",
       R::PrinterSettingsFailed, FailureCase::NoJob},
      {"DocumentPropertiesW", 1, "Could not read the printer's device mode: 5\n", R::PrinterSettingsFailed,
       FailureCase::NoJob},
      {"GlobalAlloc", 0, "Could not read the printer's device mode: 5\n", R::PrinterSettingsFailed,
       FailureCase::NoJob},
      {"GlobalLock", 0, "Could not read the printer's device mode: 5\n", R::PrinterSettingsFailed,
       FailureCase::NoJob},
      {"CreateDCW", 0, "Could not create printer DC: 5\n", R::CreateDcFailed, FailureCase::NoJob},
      {"CreateDIBSection", 0, kCaps306 + "Could not load the image tempOV.JPG; nothing printed.\n",
       R::UnreadableImage, FailureCase::NoJob},
      {"StartDocW", 0, applied + Cp936("StartDoc 错误，错误代码：5 | work id:-1\n作业编号：-1\n"),
       R::SpoolerRefused, FailureCase::NoJob},
      {"StartPage", 0, applied + Cp936("作业编号：1\nStartPage 错误\n"), R::SpoolerRefused,
       FailureCase::Aborted},
      {"StretchBlt", 0,
       applied + Cp936("作业编号：1\n") + "The printer refused the picture: 5; the job is aborted.\n",
       R::SpoolerRefused, FailureCase::Aborted},
      {"EndPage", 0, drawn + "EndPage failed: 5; the job is aborted.\n", R::SpoolerRefused,
       FailureCase::Aborted},
      // The document that did not end is aborted with its device context.
      {"EndDoc", 0, drawn + "EndDoc failed: 5\n", R::SpoolerRefused, FailureCase::Aborted},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " skip " + std::to_string(c.skip));
    standin::Reset();
    standin::InstallQueue(standin::MakeQueue(L"ORVI", 306));
    const std::string image = PngBytes(48, 24);
    standin::FailCall(c.call, ERROR_ACCESS_DENIED, 1, c.skip);
    EXPECT_EQ(Print("ORVI", image), c.log);
    EXPECT_EQ(refusal_, c.refusal);
    auto jobs = standin::Jobs();
    if (c.job == FailureCase::NoJob) {
      EXPECT_TRUE(jobs.empty());
    } else {
      ASSERT_EQ(jobs.size(), 1u);
      EXPECT_EQ(jobs[0].aborted, c.job == FailureCase::Aborted);
      EXPECT_FALSE(jobs[0].ended);
    }
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  }
}

TEST_F(PrintLabelTest, BytesThatAreNoPictureNeverReachTheSpooler) {
  // Formats the platform's decoder does not read are refused on every
  // machine, among them a few bytes of PNM that would stand for a 15000 x
  // 15000 picture and a whole, valid TGA.
  const std::string tga = std::string("\0\0\2\0\0\0\0\0\0\0\0\0\2\0\2\0\x18\0", 18) + std::string(12, '\x40');
  const std::string png = PngBytes(12, 12);
  for (const std::string& content : {std::string(), std::string("ABC not an image"),
                                     std::string("P5\n15000 15000\n255\n\x01\x02"), tga,
                                     png.substr(0, 20), std::string("BM") + std::string(10, '\0')}) {
    EXPECT_EQ(Print("ORVI", content), "Could not load the image tempOV.JPG; nothing printed.\n")
        << testing::PrintToString(content);
    EXPECT_EQ(refusal_, orvi::PrintRefusal::UnreadableImage);
  }
  EXPECT_EQ(standin::CallCount("OpenPrinterW"), 0);
}

// A header that reads well over data that does not decode: the decoder
// fails after the printer is ready, and nothing is printed.
TEST_F(PrintLabelTest, APictureThatFailsToDecodeIsRefusedAfterItsHeader) {
  EXPECT_EQ(Print("ORVI", DeclaredPng(300, 200)),
            kCaps306 + "Could not load the image tempOV.JPG; nothing printed.\n");
  EXPECT_EQ(refusal_, orvi::PrintRefusal::UnreadableImage);
  EXPECT_EQ(standin::CallCount("StartDocW"), 0);
}

TEST(ImageFormat, OnlyThePlatformDecodersFormatsAreTaken) {
  const struct {
    std::string head;
    bool taken;
  } cases[] = {
      {"\x89PNG\r\n\x1a\n", true},  {"\xff\xd8\xff\xe0", true}, {"BM6\0", true},
      {"GIF87a", true},              {"GIF89a", true},           {"\x89PNG\r\n\x1a", false},
      {"\xff\xd8", false},           {"B", false},               {"GIF88a", false},
      {"P5\n4 4", false},            {"8BPS", false},            {"#?RADIANCE", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(orvi::IsSupportedImageFormat(reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size()),
              c.taken)
        << testing::PrintToString(c.head);
}

TEST(ImageMeasure, TheHeaderTellsTheSizeOfEveryFormat) {
  std::string jpeg, bmp;
  MakeImage(Format::Jpeg, 31, 17, jpeg);
  MakeImage(Format::Bmp, 33, 19, bmp);
  std::string coreBmp = bmp;  // the old 12-byte header, with 16-bit sizes
  coreBmp.replace(14, 8, std::string("\x0c\0\0\0\x22\0\x14\0", 8));
  // A Huffman table of more than 256 codes (17 counts of 16) ahead of the
  // frame: a decoder that builds it writes past its table.
  std::string badTable = jpeg;
  badTable.insert(2, std::string("\xff\xc4\x00\x13\x00", 5) + std::string(16, '\x11'));
  std::string topDownBmp = bmp;
  topDownBmp.replace(22, 4, std::string("\xed\xff\xff\xff", 4));  // height -19
  const struct {
    std::string what;
    std::string bytes;
    std::optional<std::pair<long long, long long>> size;
  } cases[] = {
      {"png", PngBytes(40, 30), std::make_pair(40LL, 30LL)},
      {"png declaring 12000 x 12000", DeclaredPng(12000, 12000), std::make_pair(12000LL, 12000LL)},
      {"png declaring 2^31 - 1 x 1", DeclaredPng(0x7FFFFFFF, 1), std::make_pair(0x7FFFFFFFLL, 1LL)},
      {"png declaring 2^31 x 1", DeclaredPng(0x80000000u, 1), std::nullopt},
      {"jpeg", jpeg, std::make_pair(31LL, 17LL)},
      {"bmp", bmp, std::make_pair(33LL, 19LL)},
      {"bmp with a core header", coreBmp, std::make_pair(34LL, 20LL)},
      {"top-down bmp", topDownBmp, std::make_pair(33LL, 19LL)},
      {"gif declaring 23000 x 23000", DeclaredGif(23000, 23000), std::make_pair(23000LL, 23000LL)},
      {"png without its header", std::string("\x89PNG\r\n\x1a\n", 8), std::nullopt},
      {"jpeg without a frame", std::string("\xff\xd8\xff\xd9", 4), std::nullopt},
      {"jpeg with a Huffman table too large", badTable, std::nullopt},
      {"jpeg cut after its frame", jpeg.substr(0, jpeg.find("\xff\xda") + 4), std::make_pair(31LL, 17LL)},
      {"png whose first chunk is not its header", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIDAT", 16) + std::string(16, 'A'),
       std::nullopt},
      {"gif of no size", DeclaredGif(0, 10), std::nullopt},
      {"tga", std::string("\0\0\2\0", 4), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto size = orvi::MeasureImage(c.bytes);
    ASSERT_EQ(size.has_value(), c.size.has_value()) << c.what;
    if (size) {
      EXPECT_EQ(size->width, c.size->first) << c.what;
      EXPECT_EQ(size->height, c.size->second) << c.what;
    }
  }
  EXPECT_TRUE(orvi::WithinPixelBudget({2400, 3600}));  // 4 x 6 inch at 600 dpi
  EXPECT_TRUE(orvi::WithinPixelBudget({5000, 5000}));
  EXPECT_FALSE(orvi::WithinPixelBudget({5000, 5001}));
  EXPECT_FALSE(orvi::WithinPixelBudget({0x7FFFFFFF, 0x7FFFFFFF}));
  EXPECT_FALSE(orvi::WithinPixelBudget({0, 10}));
}

struct SizeCase {
  std::string what;
  std::string image;
  int maxPaperWidth;  // of the queue's driver; 0: it reports none
  int maxPaperLength;
  std::optional<orvi::PrintRefusal> refusal;
  std::string logTail;  // after the device lines, when the printer was opened
};

// Too many pixels are refused from the header alone, before the spooler is
// asked anything; a page too large for the paper fields or for the driver's
// largest paper, or too small to be a page, before anything is decoded or a
// job begins.
TEST_F(PrintLabelTest, PicturesWithoutALabelPageAreRefusedBeforeTheyAreDecoded) {
  using R = orvi::PrintRefusal;
  const SizeCase cases[] = {
      {"12000 x 12000 png", DeclaredPng(12000, 12000), 0, 0, R::ImageTooLarge,
       "Image of 12000 x 12000 pixels is over the limit of 25000000 pixels; nothing printed.\n"},
      {"23000 x 23000 gif", DeclaredGif(23000, 23000), 0, 0, R::ImageTooLarge,
       "Image of 23000 x 23000 pixels is over the limit of 25000000 pixels; nothing printed.\n"},
      {"longer than the paper field", DeclaredPng(39330, 12), 0, 0, R::LabelTooLarge,
       "Image of 39330 x 12 pixels has no paper size; nothing printed.\n"},
      {"longer than the driver's paper", DeclaredPng(39000, 240), 1180, 10000, R::LabelTooLarge,
       "Image of 39000 x 240 pixels has no paper size; nothing printed.\n"},
      {"wider than the driver's paper", DeclaredPng(600, 1500), 1180, 10000, R::LabelTooLarge,
       "Image of 600 x 1500 pixels has no paper size; nothing printed.\n"},
      {"under a tenth of a millimetre", DeclaredPng(1, 1), 0, 0, R::LabelTooSmall,
       "Image of 1 x 1 pixels is under a tenth of a millimetre; nothing printed.\n"},
      {"as large as the driver's paper", PngBytes(600, 120), 100, 500, std::nullopt, ""},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    standin::Reset();
    standin::Queue queue = standin::MakeQueue(L"ORVI", 306);
    queue.maxPaperWidth = c.maxPaperWidth;
    queue.maxPaperLength = c.maxPaperLength;
    standin::InstallQueue(queue);
    const std::string log = Print("ORVI", c.image);
    EXPECT_EQ(refusal_, c.refusal);
    if (c.refusal == R::ImageTooLarge) {
      EXPECT_EQ(log, c.logTail);
      EXPECT_EQ(standin::CallCount("OpenPrinterW"), 0);
    } else if (c.refusal) {
      EXPECT_EQ(log, kCaps306 + c.logTail);
      EXPECT_EQ(standin::CallCount("CreateDIBSection"), 0);
      EXPECT_EQ(standin::CallCount("StartDocW"), 0);
    } else {
      EXPECT_EQ(standin::Jobs().size(), 1u);
    }
  }
}

// Copies cost one page where the driver makes them (DC_COPIES): the job
// asks for them, collated, in its device mode. Elsewhere the job draws a
// page per copy within the budget; copies beyond it are refused from the
// picture's header, before anything is decoded or spooled.
TEST_F(PrintLabelTest, CopiesCostOnePageWhereTheDriverMakesThem) {
  using R = orvi::PrintRefusal;
  const struct {
    const char* what;
    int driverMaxCopies;
    std::string image;
    int copies;
    std::optional<R> refusal;
    size_t pages;
    short driverCopies;
  } cases[] = {
      {"999 page-sized labels, the driver copies", 9999, test_support::SolidPng(2300, 3300, 0), 999, std::nullopt,
       1, 999},
      {"999 page-sized labels, no driver copies", 0, DeclaredPng(2300, 3300), 999, R::TooManyCopies, 0, 0},
      {"3 small labels, no driver copies", 0, PngBytes(48, 24), 3, std::nullopt, 3, 1},
      {"3 small labels, the driver copies 2", 2, PngBytes(48, 24), 3, std::nullopt, 3, 1},
      {"1 label, the driver copies", 9999, PngBytes(48, 24), 1, std::nullopt, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    standin::Reset();
    standin::Queue queue = standin::MakeQueue(L"ORVI", 306);
    queue.maxCopies = c.driverMaxCopies;
    standin::InstallQueue(queue);
    const std::string log = Print("ORVI", c.image, c.copies);
    EXPECT_EQ(refusal_, c.refusal);
    const auto jobs = standin::Jobs();
    if (c.refusal) {
      EXPECT_EQ(log, kCaps306 + "999 copies of 2300 x 3300 pixels are over 128000000 pixels for a driver that "
                                "does not make copies; nothing printed.\n");
      EXPECT_EQ(standin::CallCount("CreateDIBSection"), 0);
      EXPECT_TRUE(jobs.empty());
      continue;
    }
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(jobs[0].pages.size(), c.pages);
    for (const auto& page : jobs[0].pages) EXPECT_EQ(page.pixels, jobs[0].pages[0].pixels);
    const DEVMODEW& devmode = jobs[0].devmode;
    EXPECT_EQ((devmode.dmFields & DM_COPIES) ? devmode.dmCopies : 1, c.driverCopies);
    if (c.driverCopies > 1) {
      EXPECT_TRUE(devmode.dmFields & DM_COLLATE);
      EXPECT_EQ(devmode.dmCollate, DMCOLLATE_TRUE);
    }
    EXPECT_EQ(standin::FindQueue(L"ORVI")->devmode.dmCopies, 1) << "the queue's default changed";
  }
}

}  // namespace
