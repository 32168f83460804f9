'use strict';
// Local S3-compatible server for the cloud tests and the cloud benchmark: s3rver with one bucket
// and one access key of our own (its built-in key is revoked), listening on loopback.
//
//   node --openssl-legacy-provider server.js --directory <folder> --bucket <name>
//        --access-key-id <id> --secret-key <secret> [--address 127.0.0.1] [--port 0]
//        (or the secret in the environment variable S3RVER_SECRET_KEY)
//        [--service-endpoint amazonaws.com] [--region us-east-1]
//
// Buckets are addressed by path (http://127.0.0.1:<port>/<bucket>/<key>), or by virtual host
// when the Host header reads <bucket>.s3.<service endpoint> (a client that reaches the server
// through it as an HTTP proxy).
//
// Prints "listening <port>" on standard output once it accepts connections, and stops on
// SIGTERM or when standard input closes. s3rver's continuation tokens use DES, which Node's
// OpenSSL 3 only offers with --openssl-legacy-provider.

const crypto = require('crypto');

function option(name, fallback) {
  const index = process.argv.indexOf(`--${name}`);
  if (index >= 0 && index + 1 < process.argv.length) return process.argv[index + 1];
  if (fallback === undefined) {
    console.error(`missing option --${name}`);
    process.exit(2);
  }
  return fallback;
}

try {
  crypto.createCipheriv('des', Buffer.alloc(8), Buffer.alloc(8));
} catch (err) {
  console.error('DES is not available: start node with --openssl-legacy-provider');
  process.exit(2);
}

let S3rver;
let AWSAccount;
try {
  require.resolve('s3rver');
} catch (err) {
  console.error('s3rver is not installed: run "npm ci --prefix tests/cloud/s3rver"');
  process.exit(3);
}

// Query-string authentication, checked the way S3 documents it. s3rver 3.7 decodes the request
// path and re-encodes it before checking a version 2 signature, and accepts version 4 query
// signatures without checking them at all. Requests authenticated in the query string are
// therefore checked here, before s3rver loads; requests signed in an Authorization header (or
// not signed) go to s3rver's own check.
//
// Version 2: the string to sign is the method, Content-MD5, Content-Type, Expires, the x-amz-*
// headers (lower-case names, sorted) and the resource: "/" + bucket for a request addressed by
// host name, then the request path exactly as it was sent (not decoded), then the sub-resources
// of the query. The signature is the Base64 HMAC-SHA1 of it; Expires must not have passed.
//
// Version 4: the canonical request is the method, the path (each segment decoded and encoded
// once, as S3 does), the query items but the signature (names and values encoded, sorted), the
// signed headers ("name:value" lines and their names), and "UNSIGNED-PAYLOAD". Its SHA-256 is
// signed, with the date and the scope date/region/s3/aws4_request, by HMAC-SHA256 under a key
// derived from the secret key. The scope must name this server's region, every x-amz-* header
// sent must be signed, and X-Amz-Date + X-Amz-Expires must not have passed.
const S3Error = require('s3rver/lib/models/error');
const serverRegion = option('region', 'us-east-1');

// The path of the request line, undecoded (a proxy request carries a whole address).
function sentPath(ctx) {
  let path = ctx.originalUrl.split('?')[0];
  const authority = /^[a-z][a-z0-9+.-]*:\/\/[^/]*/i.exec(path);
  if (authority) path = path.slice(authority[0].length) || '/';
  return path;
}

// The query of the request line as (name, value) pairs, decoded.
function sentQuery(ctx) {
  const query = ctx.originalUrl.includes('?') ? ctx.originalUrl.slice(ctx.originalUrl.indexOf('?') + 1) : '';
  const decode = text => decodeURIComponent(text.replace(/\+/g, ' '));
  return query
    .split('&')
    .filter(Boolean)
    .map(item => {
      const at = item.indexOf('=');
      return at < 0 ? [decode(item), ''] : [decode(item.slice(0, at)), decode(item.slice(at + 1))];
    });
}

// S3's encoding: everything but letters, digits and "-._~" as %XX.
function uriEncode(text) {
  return Array.from(Buffer.from(text, 'utf8'))
    .map(byte => {
      const c = String.fromCharCode(byte);
      return /[A-Za-z0-9\-._~]/.test(c) ? c : '%' + byte.toString(16).toUpperCase().padStart(2, '0');
    })
    .join('');
}

const SUBRESOURCES = new Set(['acl', 'cors', 'delete', 'lifecycle', 'location', 'logging', 'notification',
  'partNumber', 'policy', 'requestPayment', 'restore', 'tagging', 'torrent', 'uploadId', 'uploads',
  'versionId', 'versioning', 'versions', 'website', 'response-cache-control', 'response-content-disposition',
  'response-content-encoding', 'response-content-language', 'response-content-type', 'response-expires']);

function account(accessKeyId) {
  const found = AWSAccount.registry.get(accessKeyId);
  if (!found) {
    throw new S3Error('InvalidAccessKeyId', 'The AWS Access Key Id you provided does not exist in our records.');
  }
  return found;
}

function checkQueryV2(ctx) {
  const query = ctx.query;
  if (!('Expires' in query) || !('AWSAccessKeyId' in query)) {
    throw new S3Error('AccessDenied',
      'Query-string authentication requires the Signature, Expires and AWSAccessKeyId parameters');
  }
  const owner = account(query.AWSAccessKeyId);
  if (!(Date.now() <= Number(query.Expires) * 1000)) {
    throw new S3Error('AccessDenied', 'Request has expired');
  }
  // x-amz-* values given in the query count as headers.
  for (const [name, value] of Object.entries(query)) {
    if (name.toLowerCase().startsWith('x-amz-')) ctx.headers[name.toLowerCase()] = value;
  }
  const amzHeaders = Object.keys(ctx.headers)
    .filter(name => name.startsWith('x-amz-'))
    .sort()
    .map(name => `${name}:${String(ctx.get(name)).trim().replace(/\s+/g, ' ')}`);
  const subresources = sentQuery(ctx)
    .filter(([name]) => SUBRESOURCES.has(name))
    .map(([name, value]) => (value === '' ? name : `${name}=${value}`))
    .sort();
  let resource = (ctx.state.vhost ? '/' + ctx.params.bucket : '') + sentPath(ctx);
  if (subresources.length) resource += '?' + subresources.join('&');
  const stringToSign = [ctx.method, ctx.get('Content-MD5'), ctx.get('Content-Type'), query.Expires,
    ...amzHeaders, resource].join('\n');
  const secret = owner.accessKeys.get(query.AWSAccessKeyId);
  const expected = crypto.createHmac('sha1', secret).update(stringToSign, 'utf8').digest('base64');
  if (expected !== query.Signature) {
    throw new S3Error('SignatureDoesNotMatch',
      'The request signature we calculated does not match the signature you provided.',
      { StringToSignBytes: Buffer.from(stringToSign).toString('hex') });
  }
  ctx.state.account = owner;
}

function checkQueryV4(ctx) {
  const query = ctx.query;
  for (const name of ['X-Amz-Algorithm', 'X-Amz-Credential', 'X-Amz-Date', 'X-Amz-Expires',
    'X-Amz-SignedHeaders', 'X-Amz-Signature']) {
    if (!(name in query)) {
      throw new S3Error('AuthorizationQueryParametersError',
        `Query-string authentication version 4 requires the ${name} parameter.`);
    }
  }
  if (query['X-Amz-Algorithm'] !== 'AWS4-HMAC-SHA256') {
    throw new S3Error('AuthorizationQueryParametersError', 'X-Amz-Algorithm only supports "AWS4-HMAC-SHA256"');
  }
  const [accessKeyId, day, region, service, terminator, ...rest] = query['X-Amz-Credential'].split('/');
  if (rest.length || service !== 's3' || terminator !== 'aws4_request') {
    throw new S3Error('AuthorizationQueryParametersError', 'Error parsing the X-Amz-Credential parameter.');
  }
  if (region !== serverRegion) {
    throw new S3Error('AuthorizationQueryParametersError',
      `Error parsing the X-Amz-Credential parameter; the region '${region}' is wrong; expecting '${serverRegion}'`,
      { Region: serverRegion });
  }
  const owner = account(accessKeyId);
  const stamp = query['X-Amz-Date'];
  const match = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})Z$/.exec(stamp);
  const expires = Number(query['X-Amz-Expires']);
  if (!match || match[0].slice(0, 8) !== day || !(expires >= 0 && expires <= 604800)) {
    throw new S3Error('AuthorizationQueryParametersError', 'X-Amz-Date, X-Amz-Expires or the scope date is invalid.');
  }
  const signedAt = Date.UTC(match[1], match[2] - 1, match[3], match[4], match[5], match[6]);
  if (Date.now() > signedAt + expires * 1000) {
    throw new S3Error('AccessDenied', 'Request has expired');
  }
  const signedHeaders = query['X-Amz-SignedHeaders'].split(';');
  const unsigned = Object.keys(ctx.headers).filter(
    name => name.startsWith('x-amz-') && !signedHeaders.includes(name));
  if (!signedHeaders.includes('host') || unsigned.length) {
    throw new S3Error('AccessDenied', 'There were headers present in the request which were not signed',
      { HeadersNotSigned: unsigned.join(', ') });
  }
  const path = sentPath(ctx)
    .split('/')
    .map(segment => uriEncode(decodeURIComponent(segment)))
    .join('/');
  const canonicalQuery = sentQuery(ctx)
    .filter(([name]) => name !== 'X-Amz-Signature')
    .map(([name, value]) => [uriEncode(name), uriEncode(value)])
    .sort((a, b) => (a[0] === b[0] ? (a[1] < b[1] ? -1 : 1) : a[0] < b[0] ? -1 : 1))
    .map(([name, value]) => `${name}=${value}`)
    .join('&');
  const headerLines = signedHeaders
    .map(name => `${name}:${String(ctx.get(name)).trim().replace(/\s+/g, ' ')}\n`)
    .join('');
  const canonicalRequest = [ctx.method, path, canonicalQuery, headerLines, signedHeaders.join(';'),
    'UNSIGNED-PAYLOAD'].join('\n');
  const scope = `${day}/${region}/s3/aws4_request`;
  const stringToSign = ['AWS4-HMAC-SHA256', stamp, scope,
    crypto.createHash('sha256').update(canonicalRequest, 'utf8').digest('hex')].join('\n');
  const hmac = (key, text) => crypto.createHmac('sha256', key).update(text, 'utf8').digest();
  let key = hmac('AWS4' + owner.accessKeys.get(accessKeyId), day);
  for (const part of [region, 's3', 'aws4_request']) key = hmac(key, part);
  const expected = crypto.createHmac('sha256', key).update(stringToSign, 'utf8').digest('hex');
  if (expected !== query['X-Amz-Signature']) {
    throw new S3Error('SignatureDoesNotMatch',
      'The request signature we calculated does not match the signature you provided.',
      { CanonicalRequestBytes: Buffer.from(canonicalRequest).toString('hex') });
  }
  ctx.state.account = owner;
}

// Public read, as S3 grants it: an object put with "x-amz-acl: public-read" may be read without
// any credentials; a request without credentials for any other object is refused. (s3rver keeps
// no access control lists of its own.)
const publicObjects = new Set();
function objectId(ctx) {
  let path = sentPath(ctx);
  try {
    path = decodeURIComponent(path);
  } catch (err) {
    // kept as sent
  }
  return path;
}
function notePublicRead(ctx) {
  if (ctx.get('x-amz-acl') === 'public-read') publicObjects.add(objectId(ctx));
  else publicObjects.delete(objectId(ctx));
}
function checkAnonymousRead(ctx) {
  const isObject = /^\/[^/]+\/.+/.test(objectId(ctx));
  if ((ctx.method !== 'GET' && ctx.method !== 'HEAD') || !isObject || !publicObjects.has(objectId(ctx))) {
    throw new S3Error('AccessDenied', 'Access Denied');
  }
}

AWSAccount = require('s3rver/lib/models/account');
const authenticationPath = require.resolve('s3rver/lib/middleware/authentication');
const authentication = require(authenticationPath);
require.cache[authenticationPath].exports = (...args) => {
  const ownCheck = authentication(...args);
  return async function queryAuthentication(ctx, next) {
    const v2 = 'Signature' in ctx.query;
    const v4 = 'X-Amz-Algorithm' in ctx.query;
    if (!v2 && !v4 && !('authorization' in ctx.headers) && !ctx.state.website) {
      checkAnonymousRead(ctx);
    }
    if (ctx.state.website || 'authorization' in ctx.headers || v2 === v4) {
      return ownCheck(ctx, next);
    }
    if (v2) checkQueryV2(ctx);
    else checkQueryV4(ctx);
    if (ctx.method === 'PUT') notePublicRead(ctx);
    return next();
  };
};

S3rver = require('s3rver');

const directory = option('directory');
const bucket = option('bucket');
const accessKeyId = option('access-key-id');
// The secret may come from the environment, so that it never stands on a command line.
const secretKey = option('secret-key', process.env.S3RVER_SECRET_KEY);

AWSAccount.DUMMY_ACCOUNT.revokeAccessKey('S3RVER');
AWSAccount.DUMMY_ACCOUNT.createKeyPair(accessKeyId, secretKey);

const server = new S3rver({
  address: option('address', '127.0.0.1'),
  port: Number(option('port', '0')),
  directory,
  silent: true,
  serviceEndpoint: option('service-endpoint', 'amazonaws.com'),
  vhostBuckets: false,
  configureBuckets: [{ name: bucket }],
});

server.run().then(
  ({ port }) => {
    process.stdout.write(`listening ${port}\n`);
  },
  err => {
    console.error(err);
    process.exit(1);
  },
);

function stop() {
  server.close().finally(() => process.exit(0));
}
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
process.stdin.on('end', stop);
process.stdin.resume();
