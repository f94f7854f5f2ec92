// GDI calls for printing and for drawing bitmaps: printer device contexts
// and their jobs, memory device contexts, DIB sections, StretchBlt and
// AlphaBlend, declared from the public documentation. Pages drawn on a
// printer DC are recorded in the spooler model (control_spooler.h).
#pragma once

#include "standin/base.h"
#include "standin/spooler.h"

typedef void* HGDIOBJ;

// GetDeviceCaps indexes.
#define HORZRES 8
#define VERTRES 10
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113

#define SP_ERROR (-1)

struct DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
};
typedef DOCINFOW* LPDOCINFOW;

HDC WINAPI CreateDCW(LPCWSTR pwszDriver, LPCWSTR pwszDevice, LPCWSTR pszPort,
                     const DEVMODEW* pdm);
// An information context: a printer DC that answers GetDeviceCaps but
// starts no document.
HDC WINAPI CreateICW(LPCWSTR pszDriver, LPCWSTR pszDevice, LPCWSTR pszPort, const DEVMODEW* pdm);
int WINAPI GetDeviceCaps(HDC hdc, int index);
HDC WINAPI ResetDCW(HDC hdc, const DEVMODEW* lpdm);
int WINAPI StartDocW(HDC hdc, const DOCINFOW* lpdi);
int WINAPI StartPage(HDC hdc);
int WINAPI EndPage(HDC hdc);
int WINAPI EndDoc(HDC hdc);
int WINAPI AbortDoc(HDC hdc);
BOOL WINAPI DeleteDC(HDC hdc);

#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
// What the queue's driver reports of itself, by queue name; -1 when the
// queue is unknown or its driver reports nothing of that kind.
// DC_MINEXTENT, DC_MAXEXTENT: the smallest and largest paper, dmPaperWidth
//   in the low word and dmPaperLength in the high word (tenths of a mm).
// DC_PAPERS, DC_PAPERSIZE, DC_PAPERNAMES: the number of papers; with an
//   output, their WORD numbers, POINTs (width, length in tenths of a mm)
//   or names of 64 characters each.
// DC_ORIENTATION: 90 or 270, the turn from portrait to landscape.
// DC_COPIES: the most copies of a page the driver makes itself.
int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                               const DEVMODEW* pDevMode);

#define BI_RGB 0L
#define DIB_RGB_COLORS 0

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* PBITMAPINFOHEADER;

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;

HDC WINAPI CreateCompatibleDC(HDC hdc);
// Only 24 and 32 bits per pixel, BI_RGB, are supported.
HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                                HANDLE hSection, DWORD offset);
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
BOOL WINAPI DeleteObject(HGDIOBJ ho);

#define SRCCOPY 0x00CC0020u

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                       int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop);

#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};

// Source over with a premultiplied per-pixel alpha (AC_SRC_ALPHA), as
// documented for 32-bit sources.
BOOL WINAPI AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                       int xSrc, int ySrc, int wSrc, int hSrc, BLENDFUNCTION ftn);
