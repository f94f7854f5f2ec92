// The printer table: every listed queue with its status from the spooler,
// one of them chosen for the label.

// A status in a few words: "online", "offline", "paused", then the
// spooler's own states such as "paper-out".
export function statusWords(status) {
  const words = [status.online ? "online" : "offline"];
  if (status.paused) words.push("paused");
  for (const state of status.states) {
    if (!words.includes(state) && state !== "work-offline") words.push(state);
  }
  return words;
}

async function statusOf(client, printer) {
  try {
    return { status: await client.getPrinterStatus(printer) };
  } catch (err) {
    return { error: err };
  }
}

function cell(row, text, className) {
  const td = row.insertCell();
  td.textContent = text;
  if (className) td.className = className;
  return td;
}

function renderRow(tbody, printer, { status, error }, onChoose) {
  const row = tbody.insertRow();
  row.dataset.name = printer.name;
  const radio = document.createElement("input");
  radio.type = "radio";
  radio.name = "printer";
  radio.setAttribute("aria-label", printer.name);
  radio.addEventListener("change", () => onChoose(printer));
  row.insertCell().append(radio);
  cell(row, printer.name, "name");
  if (status) {
    const words = statusWords(status);
    const td = cell(row, "", "status");
    for (const word of words) {
      const chip = document.createElement("span");
      chip.className = "chip";
      chip.dataset.word = word;
      chip.textContent = word;
      td.append(chip);
    }
    cell(row, String(status.jobs), "jobs");
  } else {
    console.warn(`status of ${printer.name}:`, error);
    cell(row, "status unknown", "status");
    cell(row, "–", "jobs");
  }
  return radio;
}

// Lists the printers with their status; resolves to their number.
export async function listPrinters(client, table, filters, onChoose) {
  const printers = await client.listPrinters(filters);
  const statuses = await Promise.all(printers.map((p) => statusOf(client, p)));
  const tbody = table.tBodies[0];
  tbody.replaceChildren();
  const radios = printers.map((p, i) => renderRow(tbody, p, statuses[i], onChoose));
  if (radios.length > 0) {
    radios[0].checked = true;
    onChoose(printers[0]);
  }
  return printers.length;
}
