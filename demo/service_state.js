// The banner at the top: whether the page can reach the print service, and
// what to do when it cannot. A page cannot tell "not running" from
// "blocked" by the failed request alone; the library asks the browser's
// Local Network Access permission as well.
const STATES = {
  running: {
    title: (version) => `The print service is running${version ? ` (ORVIPrintService ${version})` : ""}.`,
    help: "Pick a printer, size the label and print.",
  },
  "not-running": {
    title: () => "The print service is not running on this PC.",
    help: "Start ORVIPrintService (its icon shows in the notification area while it runs), then press Check again. " +
      "If it runs, another program may hold port 6780: hover over its icon to see.",
  },
  blocked: {
    title: () => "The browser blocks this page from the print service.",
    help: "This site needs the \"Local network access\" permission: allow it in the site settings " +
      "(the icon left of the address), or ask your administrator to list the site in the policy " +
      "LoopbackNetworkAllowedForUrls. A public page on plain http is never allowed: serve it over https.",
  },
};

export function showState(banner, state, version) {
  const { title, help } = STATES[state];
  banner.dataset.state = state;
  banner.querySelector("#state-title").textContent = title(version);
  banner.querySelector("#state-help").textContent = help;
}

// Probes the service and shows the outcome; resolves to the state.
export async function checkService(client, banner) {
  const state = await client.probe();
  const version = state === "running" ? await client.version().catch(() => null) : null;
  showState(banner, state, version);
  return state;
}
