#pragma once
// What the Direct3D 9 device keeps in its view table: objects that hold
// default-pool resources of their own and drop and re-create them around a
// device reset (the views).

class CDspDeviceObjectDX9 {
 public:
  virtual void OnDeviceLost() = 0;
  virtual void OnDeviceReset() = 0;

 protected:
  ~CDspDeviceObjectDX9() = default;
};
