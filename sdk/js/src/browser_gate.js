// Chromium's Local Network Access: a page served from a public address may
// call a loopback address only with the user's permission, and an insecure
// public page not at all. A blocked call fails like a call to a port where
// nothing listens, so the permission's state is what tells them apart. The
// permission is "loopback-network" in current Chromium and was
// "local-network-access" before; browsers without the gate know neither.

export async function loopbackPermission() {
  const permissions = globalThis.navigator && globalThis.navigator.permissions;
  if (!permissions || typeof permissions.query !== "function") return "unsupported";
  for (const name of ["loopback-network", "local-network-access"]) {
    try {
      return (await permissions.query({ name })).state;
    } catch {
      // This browser does not know the name; try the older one.
    }
  }
  return "unsupported";
}

export function blockedBy(permission) {
  return permission === "denied" || (permission !== "unsupported" && globalThis.isSecureContext === false);
}
