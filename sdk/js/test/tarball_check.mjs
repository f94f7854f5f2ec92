// Checks the npm tarball as a page's project gets it: installed from the
// file, imported by its name, holding the library and nothing of its tests,
// and offering at run time exactly the values its declarations promise.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join, resolve } from "node:path";

const tarball = resolve(process.argv[2]);
const problems = [];

const files = execFileSync("tar", ["-tzf", tarball], { encoding: "utf8" }).trim().split("\n").sort();
const unexpected = files.filter((f) => !/^package\/(package\.json|README\.md|LICENSE|index\.js|index\.d\.ts|src\/[\w]+\.js)$/.test(f));
if (unexpected.length > 0) problems.push("unexpected files in the tarball: " + unexpected.join(", "));
for (const needed of ["package/index.js", "package/index.d.ts", "package/README.md", "package/LICENSE"]) {
  if (!files.includes(needed)) problems.push("missing from the tarball: " + needed);
}

const project = mkdtempSync(join(tmpdir(), "orvi-sdk-pack-"));
try {
  writeFileSync(join(project, "package.json"), JSON.stringify({ name: "a-page", private: true, type: "module" }));
  execFileSync("npm", ["install", "--offline", "--no-audit", "--no-fund", "--silent", tarball], { cwd: project, stdio: "inherit" });
  const installed = join(project, "node_modules", "orvi-print-client");
  // The README's install line names this very file: it is how web
  // developers get the library, no registry serving it.
  const named = /^npm install path\/to\/(\S+\.tgz)$/m.exec(readFileSync(join(installed, "README.md"), "utf8"));
  if (!named || named[1] !== basename(tarball)) {
    problems.push(`the README installs ${named ? named[1] : "no tarball"}, but npm packs ${basename(tarball)}`);
  }
  const declared = new Set([...readFileSync(join(installed, "index.d.ts"), "utf8")
    .matchAll(/^export (?:declare )?(?:function|class|const) (\w+)/gm)].map((m) => m[1]));
  writeFileSync(join(project, "names.mjs"),
    'import * as lib from "orvi-print-client";\nconsole.log(JSON.stringify(Object.keys(lib)));\n');
  const exported = new Set(JSON.parse(execFileSync("node", ["names.mjs"], { cwd: project, encoding: "utf8" })));
  const notExported = [...declared].filter((n) => !exported.has(n));
  const notDeclared = [...exported].filter((n) => !declared.has(n));
  if (notExported.length > 0) problems.push("declared but not exported: " + notExported.join(", "));
  if (notDeclared.length > 0) problems.push("exported but not declared: " + notDeclared.join(", "));
  if (declared.size === 0) problems.push("no declarations found in index.d.ts");
} finally {
  rmSync(project, { recursive: true, force: true });
}

for (const p of problems) console.log("FAIL - " + p);
console.log(problems.length === 0 ? "ok   - the tarball installs, imports by name and matches its declarations"
  : "the tarball has problems");
process.exit(problems.length === 0 ? 0 : 1);
