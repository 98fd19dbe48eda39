// Parses each movie `repeat` times with the reference parser; prints the mean nanoseconds of one
// pass over all the movies, after one pass of warm-up.
// Usage: node swf_parser_run.mjs NODE_MODULES_DIR REPEAT MOVIE...
import fs from "fs";
import path from "path";
import { pathToFileURL } from "url";

const [modules, repeatText, ...files] = process.argv.slice(2);
const entry = path.join(modules, "swf-parser", "lib", "index.mjs");
const { parseSwf } = await import(pathToFileURL(entry).href);
const movies = files.map((file) => new Uint8Array(fs.readFileSync(file)));
const repeat = Number(repeatText);

let tags = 0;
for (const movie of movies) {
  tags += parseSwf(movie).tags.length;
}
const start = process.hrtime.bigint();
for (let i = 0; i < repeat; ++i) {
  for (const movie of movies) {
    parseSwf(movie);
  }
}
const elapsed = Number(process.hrtime.bigint() - start);
console.log(`${elapsed / repeat} ${tags}`);
