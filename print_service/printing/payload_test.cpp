// Decoding base64 and saving the image file.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "platform/win32.h"
#include "print_service/printing/base64_decode.h"
#include "print_service/printing/image_payload.h"
#include "print_service/printing/temp_image_file.h"
#include "standin/control.h"
#include "standin/control_shell_folders.h"
#include "support/base64_reference.h"

namespace {

struct DecodeCase {
  std::string input;
  std::string bytes;
};

TEST(Base64Decode, GroupsPaddingLineBreaksAndOddInput) {
  const DecodeCase cases[] = {
      {"QUJD", "ABC"},
      {"QUI=", "AB"},
      {"QQ==", "A"},
      {"QUJD\r\nREVG", "ABCDEF"},
      {"QUJD\nREVG\r\n", "ABCDEF"},
      {" QUJ", "\x01\x05\x09"},  // the space is a character of the group
      {"=QUJ", "\x01\x05\x09"},  // "=" first counts as 0
      {"", ""},
      // Short last groups end as if "=" followed; a lone character gives nothing.
      {"QUJ", "AB"},
      {"QU", "A"},
      {"Q", ""},
      {"QUJDQ", "ABC"},
      // Codes above 122 count as 0 and never index outside the table.
      {"\xff\xff\xff\xff", std::string(3, '\0')},
      {"Q\x80JD", std::string("\x40\x02\x43", 3)},
      {"{|}~", std::string(3, '\0')},
  };
  for (const DecodeCase& c : cases)
    EXPECT_EQ(orvi::Base64Decode(c.input.data(), c.input.size()), c.bytes) << c.input;
}

TEST(Base64Decode, NeverReadsPastTheGivenLength) {
  // Only the first two characters belong to the input; the rest must not count.
  const char text[] = "QUJD";
  EXPECT_EQ(orvi::Base64Decode(text, 2), "A");
  EXPECT_EQ(orvi::Base64Decode(text, 3), "AB");
}

TEST(Base64Decode, SameBytesAsTheByteAtATimeDecoderOnRandomText) {
  // Mostly alphabet, with the characters that leave the fast path
  // ("=", CR, LF) and bytes outside the alphabet, at every length up to 64.
  const std::string common = "ABCXYZabcxyz0189+/";
  const std::string rare = "=\r\n \x7f\x80\xff{";
  std::mt19937 random(20261211);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 65, '\0');
    const unsigned rareChance = 1 + random() % 8;  // in 16
    for (char& c : text)
      c = random() % 16 < rareChance ? rare[random() % rare.size()] : common[random() % common.size()];
    ASSERT_EQ(orvi::Base64Decode(text.data(), text.size()), test_support::ByteAtATimeDecode(text))
        << testing::PrintToString(text);
  }
}

TEST(TempImagePath, ParentOfTheDocumentsFolderWithDoubledSeparator) {
  EXPECT_EQ(orvi::TempImagePathFromDocuments(L"C:\\Users\\Public\\Documents"),
            std::wstring(L"C:\\Users\\Public\\\\tempOV.JPG"));
  EXPECT_EQ(orvi::TempImagePathFromDocuments(L"Docs"), std::wstring(L"Docs\\tempOV.JPG"));
  const std::wstring longest(259 - 11, L'a');  // plus "\tempOV.JPG" is 259 units
  EXPECT_TRUE(orvi::TempImagePathFromDocuments(longest));
  EXPECT_FALSE(orvi::TempImagePathFromDocuments(longest + L"a"));
}

class SaveImagePayloadTest : public ::testing::Test {
 protected:
  void SetUp() override { standin::Reset(); }
  void TearDown() override {
    EXPECT_EQ(standin::OpenHandleCount(), 0u) << standin::DescribeOpenHandles();
  }
  static std::wstring Path() { return L"C:\\Users\\Public\\\\tempOV.JPG"; }
  static std::filesystem::path File() {
    return standin::MapPath(std::string("C:\\Users\\Public\\tempOV.JPG"));
  }
  // What the file holds, read past the stand-in's sharing rules.
  static std::string FileBytes() {
    std::ifstream in(File(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Saves into `file` and returns the log; `picture` and `refusal` get the
  // outcome.
  static std::string Save(const std::string& body, orvi::HeldImageFile& file, std::string& picture,
                          std::optional<orvi::PrintRefusal>& refusal) {
    testing::internal::CaptureStdout();
    refusal = orvi::SaveImagePayload(body, picture, file);
    return testing::internal::GetCapturedStdout();
  }
};

constexpr const char* kSaved = "Picture file is saved to tempOV.JPG.\npic file is save to tempOV\n";

struct SaveCase {
  const char* body;
  std::string bytes;  // the picture, which the held file holds too; unused when refused
  std::optional<orvi::PrintRefusal> refusal;
  std::string log;
};

TEST_F(SaveImagePayloadTest, SavesTheTextBetweenTheFirstCommaAndTheNextOrNothing) {
  const SaveCase cases[] = {
      {"data:image/png;base64,QUJDREVG", "ABCDEF", std::nullopt, kSaved},
      {"anything,QUJD,more,text", "ABC", std::nullopt, kSaved},
      {"h,QUJD\r\nREVG", "ABCDEF", std::nullopt, kSaved},
      {"", "", orvi::PrintRefusal::NoImage, " pic data is empty \n"},
      {"QUJDREVG", "", orvi::PrintRefusal::NoImage, " pic data is empty \n"},
      {"header,", "", orvi::PrintRefusal::NoImage, " pic data is empty \n"},
      {"header,,QUJD", "", orvi::PrintRefusal::NoImage, " pic data is empty \n"},
  };
  for (const SaveCase& c : cases) {
    orvi::HeldImageFile file;
    std::string picture;
    std::optional<orvi::PrintRefusal> refusal;
    EXPECT_EQ(Save(c.body, file, picture, refusal), c.log) << c.body;
    EXPECT_EQ(refusal, c.refusal) << c.body;
    EXPECT_EQ(file.held(), !c.refusal) << c.body;
    if (!c.refusal) {
      EXPECT_EQ(picture, c.bytes) << c.body;
      EXPECT_EQ(FileBytes(), c.bytes) << c.body;
    }
    file.Close();
    EXPECT_FALSE(std::filesystem::exists(File())) << c.body << ": the label stays behind";
  }
}

// Another user of the PC can neither read nor replace nor delete the label
// between its save and its print.
TEST_F(SaveImagePayloadTest, NobodyElseCanTouchTheFileWhileItIsHeld) {
  orvi::HeldImageFile file;
  std::string picture;
  std::optional<orvi::PrintRefusal> refusal;
  Save("h,QUJD", file, picture, refusal);
  ASSERT_TRUE(file.held());
  EXPECT_EQ(_wfopen(Path().c_str(), L"wb"), nullptr);
  EXPECT_EQ(_wfopen(Path().c_str(), L"rb"), nullptr);
  EXPECT_EQ(CreateFileW(Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(DeleteFileW(Path().c_str()));
  EXPECT_EQ(FileBytes(), "ABC");
}

TEST_F(SaveImagePayloadTest, AFileLeftBehindIsReplaced) {
  std::filesystem::create_directories(File().parent_path());
  std::ofstream(File(), std::ios::binary) << "an earlier label";
  {
    orvi::HeldImageFile file;
    std::string picture;
    std::optional<orvi::PrintRefusal> refusal;
    EXPECT_EQ(Save("h,QUJD", file, picture, refusal), kSaved);
    EXPECT_EQ(FileBytes(), "ABC");
  }
  EXPECT_FALSE(std::filesystem::exists(File()));
}

// Any user of the PC can put something of that name in the shared folder:
// the picture is still there to print, and the log says why no file was
// written.
TEST_F(SaveImagePayloadTest, WhatAnotherUserPutsThereNeverStopsTheLabel) {
  std::filesystem::create_directories(File().parent_path());
  HANDLE heldElsewhere = INVALID_HANDLE_VALUE;
  const struct {
    const char* what;
    std::function<void()> plant;
    std::function<void()> remove;
    const char* error;
  } cases[] = {
      {"a folder", [] { std::filesystem::create_directory(File()); },
       [] { std::filesystem::remove(File()); }, "5"},
      {"a read-only file",
       [] {
         std::ofstream(File(), std::ios::binary) << "planted";
         std::filesystem::permissions(File(), std::filesystem::perms::owner_read);
       },
       [] { std::filesystem::remove(File()); }, "80"},
      {"a file another program holds",
       [&] {
         heldElsewhere = CreateFileW(Path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
       },
       [&] { CloseHandle(heldElsewhere); }, "32"},
  };
  for (const auto& c : cases) {
    c.plant();
    orvi::HeldImageFile file;
    std::string picture;
    std::optional<orvi::PrintRefusal> refusal;
    EXPECT_EQ(Save("h,QUJD", file, picture, refusal),
              std::string("Could not create tempOV.JPG: ") + c.error +
                  "; the label is printed from memory.\npic file is save to tempOV\n")
        << c.what;
    EXPECT_EQ(refusal, std::nullopt) << c.what;
    EXPECT_EQ(picture, "ABC") << c.what;
    EXPECT_FALSE(file.held()) << c.what;
    EXPECT_TRUE(std::filesystem::exists(File())) << c.what << ": what was planted is left alone";
    c.remove();
  }
}

TEST_F(SaveImagePayloadTest, NoFolderOrAPathOverMaxPathWritesNoFile) {
  orvi::HeldImageFile file;
  std::string picture;
  std::optional<orvi::PrintRefusal> refusal;
  standin::FailCall("SHGetFolderPathW", ERROR_ACCESS_DENIED);
  EXPECT_EQ(Save("h,QUJD", file, picture, refusal),
            "Failed to retrieve Common Documents folder path.\nThe label is printed from memory.\n");
  EXPECT_EQ(refusal, std::nullopt);
  EXPECT_EQ(picture, "ABC");
  standin::ClearFailures();
  standin::SetFolderPath(CSIDL_COMMON_DOCUMENTS, L"C:\\" + std::wstring(250, L'd') + L"\\Docs");
  EXPECT_EQ(Save("h,QUJD", file, picture, refusal),
            "Image file path is longer than MAX_PATH; not used.\nThe label is printed from memory.\n");
  EXPECT_EQ(refusal, std::nullopt);
  EXPECT_EQ(standin::CallCount("CreateFileW"), 0);
}

}  // namespace
