// Parses each movie with the reference parser, repeating it for at least 50 ms after a warm-up,
// and prints one line per movie: the mean nanoseconds of one parse, then the file.
// Usage: node swf_parser_each.mjs NODE_MODULES_DIR MOVIE...
import fs from "fs";
import path from "path";
import { pathToFileURL } from "url";

const [modules, ...files] = process.argv.slice(2);
const entry = path.join(modules, "swf-parser", "lib", "index.mjs");
const { parseSwf } = await import(pathToFileURL(entry).href);

for (const file of files) {
  const movie = new Uint8Array(fs.readFileSync(file));
  for (let i = 0; i < 20; ++i) {
    parseSwf(movie);
  }
  let runs = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  do {
    parseSwf(movie);
    ++runs;
    elapsed = process.hrtime.bigint() - start;
  } while (elapsed < 50_000_000n || runs < 5);
  console.log(`${Number(elapsed) / runs} ${file}`);
}
