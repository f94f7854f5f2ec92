// The texts of the package's closing dialog, in the display language of
// the user who installs: Chinese on a Chinese display, English elsewhere.
// The dialog's controls show these properties (see build_msi.sh).
#include "installer/checks/msi_session.h"

namespace {

struct UiText {
  const wchar_t* property;
  const wchar_t* english;
  const wchar_t* chinese;
};

const UiText kTexts[] = {
    {L"OrviExitTitle", L"ORVI Label Printing Setup", L"ORVI 标签打印安装程序"},
    {L"OrviExitText",
     L"ORVI Label Printing is installed. The print service starts at every logon; while it runs, web pages can "
     L"print labels on this PC's label printers.",
     L"ORVI 标签打印已安装。打印服务在每次登录时启动；打印服务运行时，网页即可通过本机的标签打印机打印标签。"},
    {L"OrviStartText", L"Start the print service now", L"立即启动打印服务"},
    {L"OrviFinishText", L"&Finish", L"完成(&F)"},
};

}  // namespace

extern "C" __declspec(dllexport) UINT __stdcall ChooseUiTexts(MSIHANDLE install) {
  const bool chinese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE;
  for (const UiText& text : kTexts) MsiSetPropertyW(install, text.property, chinese ? text.chinese : text.english);
  return ERROR_SUCCESS;
}
