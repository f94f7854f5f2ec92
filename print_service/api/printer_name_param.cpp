#include "print_service/api/printer_name_param.h"

namespace orvi {

std::string PrinterNameParam(const httplib::Request& req) {
  const std::string value = req.get_param_value("printName");
  return std::string(value.c_str());
}

}  // namespace orvi
