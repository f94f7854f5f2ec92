// Which queues are label printers: those of the driver the detection
// service manages, named by its `DriverName` installation value.
#pragma once

#include <optional>
#include <string>

namespace orvi {

// The detection service's `DriverName` installation value, read from its
// key in the 32-bit registry view, where the 32-bit service reads it too;
// nothing when it is missing, empty or unreadable.
std::optional<std::string> ReadLabelDriverName();

// A queue is a label printer when its driver is the label driver, compared
// byte for byte as the detection service compares it (so the label printers
// are the queues that service manages); without a known label driver, when
// its name is one of the supported model names.
bool IsLabelPrinter(const std::optional<std::string>& labelDriver, const std::string& driverName,
                    const std::string& queueName);

}  // namespace orvi
