#!/usr/bin/python3
"""An ERP endpoint for the exchange tests: answers the exchange's JSON
requests on loopback over HTTP and keeps every request body it received as
FOLDER/request-<n>.json.

  erp_server.py FOLDER PORT [--mode MODE] [--token TOKEN] [--tls CERT KEY]

Modes: "erp" (default) answers as an ERP does: Publish takes each line with
a part number and a unit, numbering the document "H" + ORDERSERIES + a
counter and its items 1, 2, ...; Fetch answers the figures of
FOLDER/activity.json ({"DOCUMENT/ITEM": [calledAmount, calledQuantity,
invoicedAmount, invoicedQuantity]}, read on every request; 0 for items not
in it).  "garbage" answers text that is no JSON, "wrong" JSON of another
shape, "words" Publish items numbered "ten", "floats" documents numbered
4.5, "status500" an HTTP 500, "slow" nothing for 30 seconds.  --token
makes it answer 401 unless the request carries that bearer token; --tls
serves HTTPS with that certificate and key.  Stops on SIGTERM.
"""
import argparse
import json
import os
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

arguments = argparse.ArgumentParser()
arguments.add_argument("folder")
arguments.add_argument("port", type=int)
arguments.add_argument("--mode", default="erp")
arguments.add_argument("--token")
arguments.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
options = arguments.parse_args()

lock = threading.Lock()
received = [0]
documents = [0]


def publish(request):
    items, errors, number = [], {}, None
    for position, line in enumerate(request["lines"]):
        if not line.get("partNo") or not line.get("unit"):
            errors["LINE %d" % position] = "refused by the test ERP"
            items.append({"documentNo": None, "itemNo": None})
            continue
        if number is None:
            with lock:
                documents[0] += 1
                number = "H%s%04d" % (request["header"]["orderSeries"], documents[0])
        items.append({"documentNo": number, "itemNo": len([i for i in items if i["itemNo"]]) + 1})
    answer = {"items": items}
    if errors:
        answer["errors"] = errors
    return answer


def fetch(request):
    path = os.path.join(options.folder, "activity.json")
    figures = {}
    if os.path.exists(path):
        with open(path) as file:
            figures = json.load(file)
    items = []
    for item in request["items"]:
        called_amount, called_quantity, invoiced_amount, invoiced_quantity = figures.get(
            "%s/%s" % (request["contract"], item), [0, 0, 0, 0])
        items.append({"documentNo": request["contract"], "itemNo": item,
                      "calledAmount": called_amount, "calledQuantity": called_quantity,
                      "invoicedAmount": invoiced_amount, "invoicedQuantity": invoiced_quantity})
    return {"items": items}


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="application/json"):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with lock:
            received[0] += 1
            name = os.path.join(options.folder, "request-%04d.json" % received[0])
        with open(name + ".part", "wb") as file:
            file.write(body)
        os.rename(name + ".part", name)
        if options.token and self.headers.get("Authorization") != "Bearer " + options.token:
            return self.answer(401, json.dumps({"error": "no valid token"}))
        if options.mode == "slow":
            time.sleep(30)
        if options.mode == "garbage":
            return self.answer(200, "<html>Service temporarily unavailable</html>", "text/html")
        if options.mode == "wrong":
            return self.answer(200, json.dumps({"items": "all of them"}))
        if options.mode == "status500":
            return self.answer(500, "internal error")
        request = json.loads(body)
        result = publish(request) if request["action"] == "Publish" else fetch(request)
        for item in result["items"] if options.mode in ("words", "floats") else []:
            if options.mode == "words":
                item["itemNo"] = "ten"
            else:
                item["documentNo"] = 4.5
        self.answer(200, json.dumps(result))


ThreadingHTTPServer.daemon_threads = True
server = ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
if options.tls:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(*options.tls)
    server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
