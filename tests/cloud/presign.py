#!/usr/bin/env python3
"""Presigned S3 addresses made by botocore, the independent signer the client is compared with.

Reads one JSON object from standard input:
  {"time": <seconds since 1970>, "expires": <seconds>, "accessKeyId": ..., "secretKey": ...,
   "endpoint": "https://s3.amazonaws.com", "region": "us-east-1", "signature": "s3" | "s3v4",
   "addressing": "virtual" | "path",
   "requests": [{"operation": "get_object", "params": {"Bucket": ..., "Key": ...}}, ...]}
and prints one presigned address per request, in order. The clock is fixed at "time".
Needs botocore (Debian: python3-boto3).
"""
import datetime
import json
import sys
import types

import botocore.auth
import botocore.session
from botocore.config import Config
from botocore.handlers import set_list_objects_encoding_type_url

request = json.load(sys.stdin)
fixed = datetime.datetime.fromtimestamp(request["time"], tz=datetime.timezone.utc)


class FixedDatetime(datetime.datetime):
    @classmethod
    def utcnow(cls):
        return fixed.replace(tzinfo=None)

    @classmethod
    def now(cls, tz=None):
        return fixed if tz else fixed.replace(tzinfo=None)


# Version 2 reads time.time(), version 4 datetime.utcnow() or (newer releases) a helper.
botocore.auth.time = types.SimpleNamespace(time=lambda: float(request["time"]))
botocore.auth.datetime = types.SimpleNamespace(datetime=FixedDatetime, timedelta=datetime.timedelta,
                                               timezone=datetime.timezone)
if hasattr(botocore.auth, "get_current_datetime"):
    botocore.auth.get_current_datetime = lambda *args, **kwargs: fixed.replace(tzinfo=None)

session = botocore.session.get_session()
client = session.create_client(
    "s3",
    region_name=request["region"],
    endpoint_url=request["endpoint"],
    aws_access_key_id=request["accessKeyId"],
    aws_secret_access_key=request["secretKey"],
    config=Config(signature_version=request["signature"], s3={"addressing_style": request["addressing"]}),
)
# The client sends listings as they are asked for, without an encoding type.
client.meta.events.unregister("before-parameter-build.s3.ListObjectsV2", set_list_objects_encoding_type_url)
for item in request["requests"]:
    print(client.generate_presigned_url(item["operation"], Params=item["params"], ExpiresIn=request["expires"]))
