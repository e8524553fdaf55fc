#!/usr/bin/env python3
"""Writes interface_stubs.hpp from a WebView2.h: for each interface chain the stand-in serves, a
class that declares every method of the chain as one that records its call and answers E_NOTIMPL
(the stand-in's classes override the methods they serve), the chain's IIDs for QueryInterface,
and, for the settings, plain stored properties. Run it again when the SDK version changes:
    python3 make_stubs.py <path of WebView2.h> | clang-format --assume-filename=x.hpp > interface_stubs.hpp
"""
import re
import sys

# The newest interface of each object the stand-in makes; its whole chain is served.
TOPS = [
    "ICoreWebView2Environment15",
    "ICoreWebView2Controller4",
    "ICoreWebView2_29",
    "ICoreWebView2Settings9",
    "ICoreWebView2Deferral",
    "ICoreWebView2HttpRequestHeaders",
    "ICoreWebView2HttpResponseHeaders",
    "ICoreWebView2HttpHeadersCollectionIterator",
    "ICoreWebView2WebResourceRequest",
    "ICoreWebView2WebResourceResponse",
    "ICoreWebView2WebResourceRequestedEventArgs2",
    "ICoreWebView2WebMessageReceivedEventArgs2",
    "ICoreWebView2NavigationStartingEventArgs3",
    "ICoreWebView2NavigationCompletedEventArgs2",
    "ICoreWebView2ContentLoadingEventArgs",
    "ICoreWebView2DOMContentLoadedEventArgs",
    "ICoreWebView2NewWindowRequestedEventArgs3",
    "ICoreWebView2PermissionRequestedEventArgs3",
    "ICoreWebView2ProcessFailedEventArgs4",
    "ICoreWebView2BrowserProcessExitedEventArgs",
]
# Stored properties, not stubs: every get_/put_ pair of these interfaces.
PROPERTY_CHAINS = {"ICoreWebView2Settings9"}
# Settings whose default is off; every other switch starts on, as in the runtime.
OFF_BY_DEFAULT = {"IsPasswordAutosaveEnabled", "IsNonClientRegionSupportEnabled"}


def parse(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    interfaces = {}
    pattern = re.compile(
        r'MIDL_INTERFACE\("[0-9A-Fa-f-]+"\)\s*(\w+)\s*:\s*public\s+(\w+)\s*\{\s*public:(.*?)\};', re.S)
    for match in pattern.finditer(text):
        name, base, body = match.groups()
        methods = []
        for m in re.finditer(r"virtual\s+HRESULT\s+STDMETHODCALLTYPE\s+(\w+)\s*\((.*?)\)\s*=\s*0;",
                             body, re.S):
            params = " ".join(m.group(2).split())
            methods.append((m.group(1), params))
        interfaces[name] = (base, methods)
    return interfaces


def chain(interfaces, top):
    names = []
    while top != "IUnknown":
        names.append(top)
        top = interfaces[top][0]
    return list(reversed(names))


def split_params(params):
    if params in ("", "void"):
        return []
    out = []
    for p in params.split(","):
        p = p.strip()
        m = re.match(r"(.*?)(\w+)$", p)
        out.append((m.group(1).strip(), m.group(2)))
    return out


def stub(iface, name, params):
    types = ", ".join(t for t, _ in split_params(params))
    return (f"    HRESULT STDMETHODCALLTYPE {name}({types}) override {{\n"
            f"        unimplemented(\"{iface}::{name}\");\n"
            f"        return E_NOTIMPL;\n    }}\n")


def properties(iface, methods, all_methods):
    puts = {n[4:]: p for n, p in all_methods if n.startswith("put_")}
    out, members = [], []
    for name, params in methods:
        prop = name[4:]
        if name.startswith("get_") and prop in puts:
            (ptype, pname), = split_params(params)
            vtype = ptype.rstrip("*").strip()
            if vtype == "LPWSTR":
                body = f"        *{pname} = copy_text({prop}_);\n        return *{pname} ? S_OK : E_OUTOFMEMORY;\n"
            else:
                body = f"        *{pname} = {prop}_;\n        return S_OK;\n"
            out.append(f"    HRESULT STDMETHODCALLTYPE {name}({ptype} {pname}) override {{\n"
                       f"        if (!{pname})\n            return E_POINTER;\n{body}    }}\n")
        elif name.startswith("put_") and ("get_" + prop) in dict(all_methods):
            (ptype, pname), = split_params(params)
            if ptype == "LPCWSTR":
                members.append(f"    std::wstring {prop}_;\n")
                store = f"        {prop}_ = {pname} ? {pname} : L\"\";\n"
                record = f"        property_put(\"{iface}::{name}\", {prop}_);\n"
            else:
                default = ("FALSE" if prop in OFF_BY_DEFAULT else "TRUE") if ptype == "BOOL" else f"{ptype}{{}}"
                members.append(f"    {ptype} {prop}_ = {default};\n")
                store = f"        {prop}_ = {pname};\n"
                record = f"        property_put(\"{iface}::{name}\", static_cast<long long>({pname}));\n"
            out.append(f"    HRESULT STDMETHODCALLTYPE {name}({ptype} {pname}) override {{\n"
                       f"{store}{record}        return S_OK;\n    }}\n")
        else:
            out.append(stub(iface, name, params))
    return out, members


def main():
    path = sys.argv[1]
    with open(path, encoding="utf-8", errors="replace") as f:
        interfaces = parse(f.read())
    version = re.search(r"([0-9]+\.[0-9]+\.[0-9]+\.[0-9]+)", path)
    print("#pragma once")
    print(f"// Generated by make_stubs.py from WebView2.h{' ' + version.group(1) if version else ''};"
          " do not edit by hand.")
    print("// Every method records its call and answers E_NOTIMPL unless the stand-in overrides it.")
    print()
    print("#include <WebView2.h>")
    print()
    print("#include <string>")
    print()
    print("namespace veltrane::webview_standin {")
    print()
    print("// A copy for the caller to free with CoTaskMemFree; null when out of memory.")
    print("LPWSTR copy_text(const std::wstring& text);")
    print()
    for top in TOPS:
        names = chain(interfaces, top)
        all_methods = [m for n in names for m in interfaces[n][1]]
        print(f"class {top}Stubs : public {top} {{")
        print("  public:")
        ids = ", ".join(f"&IID_{n}" for n in names)
        print(f"    static constexpr const IID* interface_ids[] = {{{ids}}};")
        print()
        print("  protected:")
        print("    virtual void unimplemented(const char* method) = 0;")
        members = []
        if top in PROPERTY_CHAINS:
            print("    virtual void property_put(const char* method, long long value) = 0;")
            print("    virtual void property_put(const char* method, const std::wstring& value) = 0;")
        print()
        print("  public:")
        for n in names:
            methods = interfaces[n][1]
            if top in PROPERTY_CHAINS:
                out, mem = properties(n, methods, all_methods)
                members += mem
                print("".join(out), end="")
            else:
                for name, params in methods:
                    print(stub(n, name, params), end="")
        if members:
            print()
            print("  private:")
            print("".join(members), end="")
        print("};")
        print()
    print("} // namespace veltrane::webview_standin")


main()
