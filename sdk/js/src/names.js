// Queue names travel as bytes of the Windows ANSI code page: GetPrinters
// lists them in code page 936 (GBK), and the service reaches a queue by
// exactly those bytes (or, from version 1.0.0 on, by the name's UTF-8 form).
// So the library keeps each listed name's bytes and sends them back as they
// came, and shows the page the decoded name.

const CHUNK = 0x8000;

// One character per byte, U+0000 to U+00FF. TextDecoder("latin1") would
// not do: browsers treat that label as windows-1252, which remaps 0x80-0x9F.
export function bytesToByteString(bytes) {
  let out = "";
  for (let i = 0; i < bytes.length; i += CHUNK) {
    out += String.fromCharCode.apply(null, bytes.subarray(i, i + CHUNK));
  }
  return out;
}

// Parsing the body one character per byte keeps every name's exact bytes.
// Decoding the body as GBK first would break names whose second byte is
// 0x5C: the service escapes that byte as "\\", and a GBK decoder joins the
// first backslash to the lead byte, leaving the second one to escape
// whatever follows.
export function parseAnswerBytes(bytes) {
  return JSON.parse(bytesToByteString(bytes));
}

function isByteString(text) {
  return !/[^\x00-\xff]/.test(text);
}

export function decodeName(byteString) {
  if (!isByteString(byteString)) return byteString;
  const bytes = Uint8Array.from(byteString, (c) => c.charCodeAt(0));
  return new TextDecoder("gbk").decode(bytes);
}

// Percent-encodes each byte; ASCII comes out as encodeURIComponent has it.
export function encodeNameBytes(byteString) {
  if (!isByteString(byteString)) return encodeURIComponent(byteString);
  let out = "";
  for (const c of byteString) {
    const code = c.charCodeAt(0);
    out += code < 0x80 ? encodeURIComponent(c) : "%" + code.toString(16).toUpperCase();
  }
  return out;
}

// The printers of a GetPrinters answer's resultInfo, or null when it is not
// a list of names.
export function printersFromAnswer(resultInfo) {
  const list = resultInfo && resultInfo.printers;
  if (!Array.isArray(list) || !list.every((p) => p && typeof p.name === "string")) return null;
  return list.map((p) => ({ name: decodeName(p.name), encodedName: encodeNameBytes(p.name) }));
}

// What goes after "printName=": a listed printer's own bytes; for a name
// given as text, the bytes it was listed with if this client listed it,
// else its UTF-8 form. Null for no name at all.
export function nameParam(printer, listed) {
  if (printer && typeof printer === "object" && typeof printer.encodedName === "string" &&
      printer.encodedName !== "") {
    return printer.encodedName;
  }
  if (typeof printer === "string" && printer !== "") {
    return listed.get(printer) ?? encodeURIComponent(printer);
  }
  return null;
}

export function displayName(printer) {
  return typeof printer === "string" ? printer : printer && printer.name;
}
