// Why a print request printed nothing. The print endpoint names each one to
// the page; a request that printed has none.
#pragma once

namespace orvi {

enum class PrintRefusal {
  NoImage,                // the request carried no image
  UnreadableImage,        // its bytes are not a picture the platform reads
  ImageTooLarge,          // more pixels than a label picture may have
  TooManyCopies,          // copies x pixels over what one job may draw
  LabelTooLarge,          // the page would not fit the printer's paper
  LabelTooSmall,          // the page would be under a tenth of a millimetre
  OpenPrinterFailed,      // no such queue, or no access to it
  PrinterSettingsFailed,  // the queue's device mode could not be read
  CreateDcFailed,         // no device context for the queue
  SpoolerRefused,         // the document, a page or its picture was refused
  PrinterBusy,            // other requests held the printer too long
  ClientGone,             // the client closed its connection before the job
};

}  // namespace orvi
