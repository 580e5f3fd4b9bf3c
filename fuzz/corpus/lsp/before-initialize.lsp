Content-Length: 73

{"jsonrpc": "2.0", "id": 1, "method": "textDocument/hover", "params": {}}Content-Length: 132

{"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {"uri": "file:///a.s", "version": 1, "text": "::"}}}Content-Length: 65

{"jsonrpc": "2.0", "id": 2, "method": "shutdown", "params": null}Content-Length: 83

{"jsonrpc": "2.0", "id": 3, "method": "initialize", "params": {"capabilities": {}}}Content-Length: 65

{"jsonrpc": "2.0", "id": 4, "method": "initialize", "params": {}}