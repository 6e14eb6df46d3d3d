// The parallel printers LPT1 .. LPT9, as the BIOS printer service offered
// them: a status query and "send one character", both answering with the
// status byte. Where printer n goes is named by VENDALUX_LPTn:
//
//   a path      a file or a printer device, written in append mode; for a
//               parallel-port device the status comes from LPGETSTATUS
//   |command    each print job is piped to the command (run by /bin/sh)
//   unset       LPT1 is piped to `lp` when `lp` is on PATH; any other
//               printer is deselected (not ready)
//
// A piped job goes to a spooler, which gets UTF-8 text without printer
// codes (spool_text.h); a file or a device gets the PC's bytes as they are
// sent. VENDALUX_PRINT_CHARSET=cp437 or utf-8 chooses either for every
// printer.
//
// A job is lost when a write cannot go on (a broken pipe, a full disk) or
// when the print command ends with a failure status (lp refusing the job);
// the reason (what the command wrote on its standard error, or the
// system's) waits for the caller that tells it (TakePrinterFailure).
//
// A print job opens with the first character sent (or BeginPrintJob) and
// is handed over (file closed, pipe closed and its command waited for) by
// EndPrintJob. Begin/End pairs nest, so the invoice heading and the report
// that follows it are one job: the caller brackets both.
//
// Ports are numbered 0 (LPT1) to 8 (LPT9) as the BIOS numbered them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printer/spool_text.h"

namespace vx {

constexpr int PrinterPorts = 9;

// Bits of the BIOS status byte.
namespace PrinterBit {
constexpr uint8_t TimeOut = 0x01;
constexpr uint8_t IoError = 0x08;
constexpr uint8_t Selected = 0x10;
constexpr uint8_t OutOfPaper = 0x20;
constexpr uint8_t Acknowledge = 0x40;
constexpr uint8_t NotBusy = 0x80;
}  // namespace PrinterBit

// Status of a printer that takes characters.
constexpr uint8_t PrinterReadyStatus = PrinterBit::Selected | PrinterBit::NotBusy;
// Status of a printer that is not there or cannot be reached.
constexpr uint8_t PrinterDeselectedStatus = PrinterBit::IoError;

// The three not-ready states of the status query, and ready.
enum class PrinterState { Ready, NotSelected, NoPaper, NotSelectedOrNoPaper };

// Ready: selected, no I/O error, paper present. NotSelected: I/O error
// without paper-out. NoPaper: I/O error with paper-out. Anything else is
// NotSelectedOrNoPaper.
PrinterState StateOfStatus(uint8_t status);

// The printer-ready test of invoices and the editor: "selected" set and
// "out of paper" clear.
bool PrinterReady(int port = 0);

// The status byte of printer port (0..8); a port out of range is
// deselected.
uint8_t PrinterStatus(int port);

// Sends one byte to printer port, opening a job when none is open, and
// returns the status after it: ready when the byte went out, otherwise
// the status that kept it back (the caller waits and sends it again).
// A Code byte (of a printer-code string) reaches only a printer that
// takes the PC's bytes.
uint8_t PrinterSend(int port, uint8_t byte, PrintByte kind = PrintByte::Text);

// Sends bytes one by one as PrinterSend does, without waiting: false at
// the first byte the printer refuses (the rest are not sent). For the
// invoice heading and the editor's print-outs, after PrinterReady.
bool PrinterWrite(int port, std::string_view bytes, PrintByte kind = PrintByte::Text);

// Opens a job bracket (the job itself opens with the first byte).
void BeginPrintJob(int port);
// Closes a bracket; the outermost one hands the job over. With no open
// bracket it hands over whatever was sent outside one.
void EndPrintJob(int port);
// EndPrintJob that tells whether the job got through: false only when
// this call handed a job over that the printer did not take whole (a
// write failed, or the print command ended with a failure status).
bool EndPrintJobChecked(int port);

// The open job of port is lost: nothing more of it is sent, and the
// printer is not ready until the job's outermost EndPrintJob.
bool PrintJobFailed(int port);

// Why the last job of port was lost, in CP437 lines ('\n' between them),
// and forgets it, so that of the callers around one job only the first
// tells it; "" when no job was lost since the last call.
std::string TakePrinterFailure(int port);

// Shows TakePrinterFailure in a message box and waits for a key; false
// (and nothing shown) when there was nothing to tell.
bool TellPrinterFailure(int port);
// The text of that box, for callers with message boxes of their own.
std::string PrinterFailureMessage(std::string_view reason);

// Where a printer's bytes go. The default devices come from VENDALUX_LPTn;
// tests install their own.
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // The status as the BIOS would give it, job open or not.
  virtual uint8_t status() = 0;
  // Starts a job; false when the printer cannot take one now.
  virtual bool open() = 0;
  // Writes one byte of the open job; false on failure.
  virtual bool write(uint8_t byte) = 0;
  // Hands the job over.
  virtual void close() = 0;
  // Hands the job over as close() does; false when the printer did not
  // take all of it.
  virtual bool closeChecked() {
    close();
    return true;
  }
  // A spooler takes UTF-8 text without printer codes; any other printer
  // the PC's bytes.
  virtual bool spooler() const { return false; }
  // After a write that said false: true when the job is lost with it,
  // false when the printer only refused the byte for now (not ready) and
  // it may be sent again.
  virtual bool jobLost() const { return false; }
  // After a lost job was handed over (closeChecked), why: the print
  // command's standard error or the system's reason; "" when unknown.
  virtual std::string failure() const { return {}; }
};

// The device VENDALUX_LPTn names for port (0..8), read when called.
std::unique_ptr<PrinterDevice> PrinterDeviceFromEnvironment(int port);

// Replaces the device of port (nullptr: back to the environment's, read
// again at the next job). An open job of the old device is handed over.
void SetPrinterDevice(int port, std::unique_ptr<PrinterDevice> device);

}  // namespace vx
