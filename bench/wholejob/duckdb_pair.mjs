// `ktran pair`'s job in DuckDB SQL, as a user who has DuckDB would write it:
// for each record of B, the id of the first record of A (in A's file order)
// whose compared fields equal B's under the lenient rule, or "-".
//
//   node duckdb_pair.mjs --modules DIR --threads N [--output PATH] A.csv B.csv first,last,...
//
// DIR is the folder into which `npm install @duckdb/node-api` was run (its
// node_modules holds the engine); run.py passes it. The output goes to
// stdout unless --output says otherwise, in `ktran pair`'s form.
//
// The lenient rule in SQL: translate() lower-cases A to Z only and drops
// the strip set (read from include/KMatchRules.h, as the C++ programs read
// it): lower() is not used, since it folds non-ASCII letters too, which the
// rule does not. The files are read with every column as VARCHAR; an empty
// unquoted cell is NULL (no value) and, with allow_quoted_nulls off, a
// quoted "" is the empty text, as in ktran. The key of a record is NULL when
// a compared value is missing, and NULL equals nothing, so such a record
// pairs with nothing. The first record of A per key is the one with the
// least rowid of a table made from the file, whose rows keep the file's
// order (preserve_insertion_order, DuckDB's default, set here all the same);
// B's output follows the rowid of its table likewise.
// Not reproduced: code 711's "two empty texts never match" (the generated
// contacts have no field of that code), and ids holding a tab, a quote or a
// line end, which COPY would quote.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

function usage(message) {
    process.stderr.write(`${message}\nusage: node duckdb_pair.mjs --modules DIR --threads N [--output PATH] A.csv B.csv field,...\n`);
    process.exit(1);
}

const args = process.argv.slice(2);
const options = { output: '/dev/stdout' };
const positional = [];
for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--modules' || args[i] === '--threads' || args[i] === '--output') {
        if (i + 1 >= args.length)
            usage(`${args[i]} needs a value`);
        options[args[i].slice(2)] = args[++i];
    } else {
        positional.push(args[i]);
    }
}
if (positional.length !== 3 || !options.modules || !options.threads)
    usage('wrong arguments');
const [fileA, fileB, fieldList] = positional;
const fields = fieldList.split(',');
const threads = Number.parseInt(options.threads, 10);
if (!(threads >= 1))
    usage('--threads must be a positive number');

// The strip set as the header spells it: one C string literal.
function stripSet() {
    const header = fs.readFileSync(path.join(here, '..', '..', 'include', 'KMatchRules.h'), 'utf8');
    const match = /g_szMatchStripSet\[\]\s*=\s*"((?:[^"\\]|\\.)*)"/.exec(header);
    if (!match)
        throw new Error('no g_szMatchStripSet in KMatchRules.h');
    const escapes = { n: '\n', r: '\r', t: '\t', '\\': '\\', '"': '"', "'": "'", '?': '?' };
    return match[1].replace(/\\(.)/g, (_, ch) => {
        if (!(ch in escapes))
            throw new Error(`unexpected escape \\${ch} in the strip set`);
        return escapes[ch];
    });
}

// A SQL string literal of any text: control characters through chr().
function literal(text) {
    const parts = [];
    let plain = '';
    for (const ch of text) {
        if (ch.charCodeAt(0) < 0x20) {
            if (plain)
                parts.push(`'${plain.replaceAll("'", "''")}'`);
            plain = '';
            parts.push(`chr(${ch.charCodeAt(0)})`);
        } else {
            plain += ch;
        }
    }
    if (plain || parts.length === 0)
        parts.push(`'${plain.replaceAll("'", "''")}'`);
    return parts.length === 1 ? parts[0] : `(${parts.join(' || ')})`;
}

const ident = (name) => `"${name.replaceAll('"', '""')}"`;
const upper = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ';
const from = literal(upper + stripSet());
const to = literal(upper.toLowerCase());
// The key: the compared fields joined by a NUL character (which no text of
// a CSV file holds, nor the strip set), then translated once; NULL when any
// field is NULL, since || propagates NULL. One translate() per record rather
// than one per field: each call costs far more than the bytes it maps.
const key = `translate(${fields.map(ident).join(' || chr(0) || ')}, ${from}, ${to})`;
const reader = (file) => `read_csv(${literal(file)}, header = true, all_varchar = true, delim = ',', quote = '"', ` +
    `escape = '"', allow_quoted_nulls = false)`;
const keyed = (file) => `SELECT "_id" AS id, ${key} AS k FROM ${reader(file)}`;

const require = createRequire(path.join(path.resolve(options.modules), 'package.json'));
let duckdb;
try {
    duckdb = require('@duckdb/node-api');
} catch (e) {
    process.stderr.write(`@duckdb/node-api is not installed in ${options.modules}: ${e.message}\n`);
    process.exit(3);
}

const instance = await duckdb.DuckDBInstance.create(':memory:');
const connection = await instance.connect();
const statements = [
    `SET threads = ${threads}`,
    `SET preserve_insertion_order = true`,
    // A's ids and keys, in A's order.
    `CREATE TEMP TABLE a AS ${keyed(fileA)}`,
    // For each key (every compared field present), A's first record.
    `CREATE TEMP TABLE first_a AS SELECT k, arg_min(id, rowid) AS id FROM a WHERE k IS NOT NULL GROUP BY k`,
    `DROP TABLE a`,
    `CREATE TEMP TABLE b AS ${keyed(fileB)}`,
    `COPY (SELECT b.id, coalesce(f.id, '-') FROM b LEFT JOIN first_a f ON b.k = f.k ORDER BY b.rowid) ` +
        `TO ${literal(options.output)} (FORMAT csv, DELIMITER ${literal('\t')}, HEADER false, USE_TMP_FILE false)`,
];
for (const sql of statements)
    await connection.run(sql);
const setting = (await connection.runAndReadAll(`SELECT version(), current_setting('threads')`)).getRows()[0];
process.stderr.write(`duckdb ${setting[0]}, threads ${setting[1]}\n`);
connection.closeSync();
instance.closeSync();
