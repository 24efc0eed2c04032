-- Loaded by the Ardour host test sessions (dofile): output lines and the plug-in's controls.
local common = {}

common.names = { "Direction", "Height", "Orbit", "Sync", "Room", "Focus", "Mix", "Input", "Output", "Bypass" }

-- One tab-separated line per fact, so the calling script can parse it.
function common.emit(...)
  local parts = {}
  for i, v in ipairs({...}) do parts[i] = tostring(v) end
  print(table.concat(parts, "\t"))
end

-- The format's plug-in, ready to add to a track.
function common.new_plugin(format)
  if format == "LV2" then
    return ARDOUR.LuaAPI.new_plugin(Session, "https://orvane.audio/plugins/aurolen", ARDOUR.PluginType.LV2, "")
  end
  return ARDOUR.LuaAPI.new_plugin(Session, "Gyrelle Aurolen", ARDOUR.PluginType.VST3, "")
end

-- The host's controls of a plug-in by label: its parameters (VST3) or patch properties (LV2).
function common.controls(proc)
  local controls = {}
  local auto = proc:to_automatable()
  for p in auto:all_automatable_params():iter() do
    local ac = auto:automation_control(p, false)
    if not ac:isnil() then controls[ac:desc().label] = ac end
  end
  return controls
end

-- A control's value normalised over its range, and setting it from a normalised value.
function common.normalised(ac)
  local d = ac:desc()
  if d.upper == d.lower then return ac:get_value() end
  return (ac:get_value() - d.lower) / (d.upper - d.lower)
end

function common.set_normalised(ac, value)
  local d = ac:desc()
  ac:set_value(d.lower + value * (d.upper - d.lower), PBD.GroupControlDisposition.NoGroup)
end

return common
