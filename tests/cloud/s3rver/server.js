'use strict';
// Local S3-compatible server for the cloud tests and the cloud benchmark: s3rver with one bucket
// and one access key of our own (its built-in key is revoked), listening on loopback.
//
//   node --openssl-legacy-provider server.js --directory <folder> --bucket <name>
//        --access-key-id <id> --secret-key <secret> [--address 127.0.0.1] [--port 0]
//        [--service-endpoint amazonaws.com]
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

// The signed resource. S3 signs the request path as the client sent it, undecoded: the key
// "me@x.com/a.zip" is signed as it stands, and a bucket address "/bucket/" keeps its closing
// "/". s3rver instead decodes the path, re-encodes each segment with encodeURIComponent ("@"
// becomes "%40") and drops that closing "/", so it refuses correctly signed requests. Both
// points are aligned with S3 here, before s3rver loads; everything else (method, content type,
// expiry, x-amz headers, HMAC, the expiry check) stays s3rver's own.
//
// 1. Segments are re-encoded the way a client writes a path: the RFC 3986 path characters
//    (":", "@" and the sub-delimiters) stay as they are; anything else is percent-encoded.
const utils = require('s3rver/lib/utils');
utils.encodeURIComponentRFC3986 = segment =>
  encodeURIComponent(segment).replace(/%(3A|40|24|26|2B|2C|3B|3D)/gi, escape =>
    decodeURIComponent(escape),
  );
// 2. A request for the bucket itself that ends in "/" is signed as "/bucket/".
const authenticationPath = require.resolve('s3rver/lib/middleware/authentication');
const authentication = require(authenticationPath);
require.cache[authenticationPath].exports = (...args) => {
  const check = authentication(...args);
  return async function bucketAddress(ctx, next) {
    const path = ctx.req.url.split('?')[0];
    if (!ctx.params.bucket || ctx.params.key || !path.endsWith('/')) {
      return check(ctx, next);
    }
    const { vhost } = ctx.state;
    const { mountPath } = ctx;
    const restore = () => {
      ctx.state.vhost = vhost;
      ctx.mountPath = mountPath;
    };
    // s3rver signs "/" + bucket + mount path for a virtual-host request: "/bucket/".
    ctx.state.vhost = true;
    ctx.mountPath = '/';
    try {
      return await check(ctx, () => {
        restore();
        return next();
      });
    } finally {
      restore();
    }
  };
};

S3rver = require('s3rver');
AWSAccount = require('s3rver/lib/models/account');

const directory = option('directory');
const bucket = option('bucket');
const accessKeyId = option('access-key-id');
const secretKey = option('secret-key');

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
