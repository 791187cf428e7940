// Reads a JSON array of purls on standard input and writes, for each, what
// packageurl-js (the reference parser of purls, in the folder
// given as the first argument) makes of it: its parts, or the error it
// refuses it with.
//   node purls.js <packageurl-js folder> < purls.json
'use strict';
const { PackageURL } = require(process.argv[2]);

let input = '';
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', () => {
    const parsed = JSON.parse(input).map((purl) => {
        try {
            const url = PackageURL.fromString(purl);
            return {
                purl,
                type: url.type,
                namespace: url.namespace,
                name: url.name,
                version: url.version,
                qualifiers: url.qualifiers,
            };
        } catch (error) {
            return { purl, error: String(error.message) };
        }
    });
    process.stdout.write(JSON.stringify(parsed));
});
