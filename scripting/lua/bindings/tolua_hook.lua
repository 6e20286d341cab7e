-- Hook file of the binding generator (run with -L before anything else).
--
-- Run as: tolua++5.1 -L tolua_hook.lua -E families=<list file> -n <family> -o <out.cpp> <family>.pkg
-- The list file names every family's .pkg, one per line, so that engine classes are recognised
-- whichever family declares their bases.
--
-- It makes the generated code:
-- - push every engine object (a class derived from CCObject) through
--   toluafix_pushusertype_ccobject, which tracks the object's one userdata;
-- - check a LUA_FUNCTION argument with toluafix_isfunction and store it as a handler id
--   (toluafix_ref_function);
-- - not register LUA_FUNCTION as a type of its own;
-- - make every bound function guard itself against native exceptions (TOLUA_GUARD_BEGIN/END) and
--   register it as it is, and check argument types with interned type names (TOLUA_TYPE);
-- - read and write a "tolua_property__cc" property through the class's get<Name> and set<Name>;
-- - with -E registration=<function>, register the type names through that function (the binding's
--   fixed list) instead of the generator's own tolua_reg_types.

_push_functions = _push_functions or {}
_is_functions = _is_functions or {}
_to_functions = _to_functions or {}

_is_functions["LUA_FUNCTION"] = "toluafix_isfunction"
_to_functions["LUA_FUNCTION"] = "toluafix_ref_function"
-- A string-to-string map is read from a Lua table.
_is_functions["StringMap"] = "toluafix_is_string_map"
_to_functions["StringMap"] = "toluafix_to_string_map"
-- A loaded CocosBuilder node is pushed by the class name it was loaded under.
_push_functions["LUA_CCBNODE"] = "toluafix_push_ccbnode"

local registration = _extra_parameters and _extra_parameters["registration"]

-- "tolua_property__cc float Speed;" is a property read with getSpeed and written with setSpeed.
function get_property_methods_hook(ptype, name)
    if ptype == "cc" then
        return "get" .. name, "set" .. name
    end
end

local function read_file(name)
    local f = io.open(name, "r")
    if not f then
        error("tolua_hook: cannot read " .. tostring(name))
    end
    local text = f:read("*a")
    f:close()
    return text
end

local function strip_comments(code)
    code = string.gsub(code, "/%*.-%*/", " ")
    code = string.gsub(code, "//[^\n]*", " ")
    return code
end

-- Maps each class or struct declared in a package to its first base ("" for none).
local function collect_bases(code, bases)
    code = "\n" .. strip_comments(code)
    for kind, name, rest in string.gmatch(code, "[%s;{}](%a+)%s+([%w_]+)%s*([:{])") do
        if kind == "class" or kind == "struct" then
            bases[name] = bases[name] or ""
        end
    end
    for kind, name, base in string.gmatch(code, "[%s;{}](%a+)%s+([%w_]+)%s*:%s*public%s+([%w_:]+)") do
        if kind == "class" or kind == "struct" then
            bases[name] = string.gsub(base, "^.*::", "")
        end
    end
end

local function is_engine_class(bases, name)
    local seen = {}
    while name and name ~= "" and not seen[name] do
        if name == "CCObject" then
            return true
        end
        seen[name] = true
        name = bases[name]
    end
    return false
end

local families = _extra_parameters and _extra_parameters["families"]
if families then
    local bases = {}
    for line in string.gmatch(read_file(families), "[^\r\n]+") do
        collect_bases(read_file(line), bases)
    end
    for name in pairs(bases) do
        if is_engine_class(bases, name) then
            _push_functions[name] = "toluafix_pushusertype_ccobject"
            _push_functions["const " .. name] = "toluafix_pushusertype_ccobject"
        end
    end
end

-- Rewrites of the generated text that the generator's own customisation points cannot express.
local function fix_output(code)
    -- The generator takes LUA_FUNCTION for an object type and dereferences what the to-function
    -- returns; the handler id is the value itself.
    code = string.gsub(code, "%*%(%(LUA_FUNCTION%*%)%s*toluafix_ref_function%(", "((LUA_FUNCTION)  toluafix_ref_function(")
    code = string.gsub(code, "\n%s*tolua_usertype%(tolua_S,\"LUA_FUNCTION\"%);", "")
    code = string.gsub(code, "\n%s*tolua_usertype%(tolua_S,\"const LUA_FUNCTION\"%);", "")
    if registration then
        code = string.gsub(code, "\n(%s*)tolua_reg_types%(tolua_S%);",
                           "\n%1" .. registration .. "(tolua_S);", 1)
        code = string.gsub(code, "\n/%* Exported function %*/\n",
                           "\n/* Exported function */\nvoid " .. registration .. "(lua_State* tolua_S);\n", 1)
    end
    -- Every bound function guards itself against native exceptions (no trampoline around it) and
    -- checks its arguments' types with interned type names.
    code = string.gsub(code, "(\nstatic int (tolua_[%w_]+)%(lua_State%* tolua_S%)\n{\n)(.-)(\n}\n#endif //#ifndef TOLUA_DISABLE)",
        function(head, name, body, tail)
            local lname = string.match(body, "in function '([^']*)'") or string.match(body, "accessing variable '([^']*)'") or name
            return head .. "TOLUA_GUARD_BEGIN\n" .. body .. "\nTOLUA_GUARD_END(\"" .. lname .. "\")\nreturn 0;" .. tail
        end)
    code = string.gsub(code, "\n(%s*)tolua_function%(tolua_S,", "\n%1tolua_function_guarded(tolua_S,")
    code = string.gsub(code, "tolua_isusertype%(tolua_S,(%-?%d+),\"([^\"]+)\"", "tolua_isusertype(tolua_S,%1,TOLUA_TYPE(\"%2\")")
    -- The generation date would make every build a new file.
    code = string.gsub(code, "\n%*%* Generated automatically by ([^\n]-) on [^\n]*\n", "\n** Generated automatically by %1.\n")
    return code
end

-- The generator writes its output through a file it opens for writing; hand it a buffer instead and
-- write the fixed text when it closes the file.
local real_open = io.open
local real_close = io.close
io.open = function(name, mode)
    if mode ~= "w" and mode ~= "wb" then
        return real_open(name, mode)
    end
    local parts = {}
    local buffer = {}
    function buffer:write(...)
        local values = {...}
        for i = 1, table.getn(values) do
            parts[table.getn(parts) + 1] = tostring(values[i])
        end
        return self
    end
    function buffer:flush()
        return true
    end
    function buffer:close()
        local f = assert(real_open(name, mode))
        f:write(fix_output(table.concat(parts)))
        f:close()
        return true
    end
    return buffer
end
io.close = function(f)
    if type(f) == "table" and f.close then
        return f:close()
    end
    if f == nil then
        return real_close()
    end
    return real_close(f)
end
